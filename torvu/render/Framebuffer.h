#pragma once

#include "halvex/graphics/Device.h"
#include "halvex/utils/Array.h"

namespace Torvu {

// The targets that were bound before a framebuffer, as saved on the
// process-wide target stack (the viewport only when the default targets were
// bound, which is when it is not the target's own size).
class Framebuffer;

struct BoundBuffer {
    Framebuffer* owner = nullptr;  // the framebuffer whose Bind saved this
    int count = 0;
    Halvex::Graphics::Surface* colors[16] = {};
    Halvex::Graphics::Surface* depthStencil = nullptr;
    int viewport[4] = {};
    bool operator==(const BoundBuffer& o) const { return this == &o; }
};

// An offscreen render target: one RGBA texture and, optionally, a
// depth-stencil surface. Bind saves the current targets on the process-wide
// stack and binds this one; Unbind puts back what the stack's top holds, so
// binds and unbinds nest strictly. Made while the script is built, by the
// filter or overlay that owns it; lives until the process ends.
class Framebuffer {
public:
    Framebuffer(bool hasDepth, int width, int height);
    ~Framebuffer();
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;

    void Bind();
    void Unbind();

    Halvex::Graphics::Texture2D* GetTexture() const { return colorTextures[0]; }
    bool IsBound() const { return bound; }
    bool HasDepth() const { return hasDepth; }
    int GetWidth() const;
    int GetHeight() const;
    // How many saved targets the stack holds (between frames: none).
    static int GetStackDepth();
    // Unbinds the framebuffers bound last until the stack holds depth entries.
    static void UnwindTo(int depth);

    Halvex::Graphics::Texture2D* colorTextures[1] = {};
    Halvex::Graphics::Surface* colorSurfaces[1] = {};
    Halvex::Graphics::Surface* depthStencil = nullptr;
    int targetCount = 1;
    bool hasDepth;
    bool bound = false;
};

// Puts the targets back as they were when it was made, however its scope is
// left: an element that throws between a Bind and its Unbind would otherwise
// leave its framebuffer bound and its entry on the stack for the next run.
class FramebufferScope {
public:
    FramebufferScope() : depth(Framebuffer::GetStackDepth()) {}
    ~FramebufferScope() { Framebuffer::UnwindTo(depth); }
    FramebufferScope(const FramebufferScope&) = delete;
    FramebufferScope& operator=(const FramebufferScope&) = delete;

private:
    int depth;
};

} // namespace Torvu
