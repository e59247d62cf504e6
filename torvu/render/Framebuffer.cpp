/*
 * Redirects drawing into a texture and back again. Bind pushes the device's current targets onto
 * one stack shared by all framebuffers, and Unbind pops the top entry and restores it, so the
 * framebuffer bound last must be unbound first. UnwindTo uses the same entries to undo binds that
 * were left open.
 */
#include "Framebuffer.h"

#include "torvu/services/Services.h"

namespace Torvu {

namespace {

// The saved targets, outermost first. Reserved once so binding never allocates.
Halvex::Utils::Array<BoundBuffer>& Stack()
{
    static Halvex::Utils::Array<BoundBuffer> stack;
    return stack;
}

} // namespace

Framebuffer::Framebuffer(bool hasDepth, int width, int height) : hasDepth(hasDepth)
{
    Halvex::Graphics::Device* device = Services::Current()->GetDevice();
    colorTextures[0] = device->CreateTexture2D(width, height, Halvex::Graphics::PixelFormatR8G8B8A8, true);
    colorSurfaces[0] = colorTextures[0]->GetSurface(0);
    if (hasDepth) {
        try {
            depthStencil = device->CreateSurface(width, height, Halvex::Graphics::PixelFormatDepth24Stencil8, 0);
        } catch (...) {
            // The destructor does not run for a constructor that throws, so the texture is
            // released here.
            colorTextures[0]->Release();
            throw;
        }
    }
    // Deep enough for any nesting of filters and overlays a script makes.
    if (Stack().Count() == 0) {
        Stack().Reserve(32);
    }
}

Framebuffer::~Framebuffer()
{
    if (depthStencil) {
        depthStencil->Release();
    }
    colorTextures[0]->Release();
}

int Framebuffer::GetWidth() const { return colorSurfaces[0]->GetWidth(); }
int Framebuffer::GetHeight() const { return colorSurfaces[0]->GetHeight(); }
int Framebuffer::GetStackDepth() { return Stack().Count(); }

void Framebuffer::UnwindTo(int depth)
{
    // Each turn removes one entry, either through the owner's Unbind, which also restores the
    // targets, or directly when the owner is no longer bound. With three entries and depth 1 it
    // takes two turns.
    while (Stack().Count() > depth && Stack().Count() > 0) {
        Framebuffer* owner = Stack()[Stack().Count() - 1].owner;
        if (owner && owner->bound) {
            owner->Unbind();
        } else {
            Stack().RemoveAt(Stack().Count() - 1);
        }
    }
}

void Framebuffer::Bind()
{
    // Binding again does nothing and is not counted: a framebuffer has at most one entry, and the
    // first Unbind ends the binding.
    if (bound) {
        return;
    }
    Halvex::Graphics::Device* device = Services::Current()->GetDevice();
    BoundBuffer saved;
    saved.owner = this;
    saved.count = device->GetColorBufferCount();
    for (int i = 0; i < saved.count && i < 16; ++i) {
        saved.colors[i] = device->GetColorBuffer(i);
    }
    saved.depthStencil = device->GetDepthStencilBuffer();
    if (saved.count == 0) {
        device->GetViewport(&saved.viewport[0], &saved.viewport[1], &saved.viewport[2], &saved.viewport[3]);
    }
    // Saved before the targets change, since afterwards the device would report this framebuffer's
    // own surfaces.
    Stack().Add(saved);
    device->SetRenderTargets(1, colorSurfaces, depthStencil);
    bound = true;
}

void Framebuffer::Unbind()
{
    if (!bound) {
        return;
    }
    Halvex::Graphics::Device* device = Services::Current()->GetDevice();
    Halvex::Utils::Array<BoundBuffer>& stack = Stack();
    // A copy, because the entry is removed before its surfaces are used.
    const BoundBuffer saved = stack[stack.Count() - 1];
    stack.RemoveAt(stack.Count() - 1);
    device->SetRenderTargets(saved.count, saved.colors, saved.depthStencil);
    // Bind stored a viewport only for a count of zero; in other entries the four values are just
    // zeros and must not be applied.
    if (saved.count == 0) {
        device->SetViewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
    }
    bound = false;
}

} // namespace Torvu
