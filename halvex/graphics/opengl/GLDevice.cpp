// The OpenGL device, in sections:
//   framebuffers   the process-wide cache of render-target combinations
//   device         creation, clearing, resources, states
//   drawing        lazy state application, input layouts, draws
//   targets        render-target binding and its diagnostics

#include "GLDevice.h"

#include "GLBuffers.h"
#include "GLFunctions.h"
#include "GLSamplerState.h"
#include "GLStates.h"
#include "GLTextures.h"
#include "GLTranslations.h"
#include "halvex/utils/Array.h"
#include "halvex/utils/Exception.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace Halvex {
namespace Graphics {

// ---------------------------------------------------------------- framebuffers

namespace {

// One combination of bound surfaces, compared exactly and in order.
struct TargetKey {
    Surface* colors[DeviceImpl::maxColorBuffers];
    int count;
    Surface* depth;

    bool operator==(const TargetKey& o) const
    {
        // Order matters: surfaces A, B and B, A give different keys and so different framebuffers.
        // The memcmp is exact because an array of pointers has no padding and MakeKey nulls the
        // unused slots.
        return count == o.count && depth == o.depth && std::memcmp(colors, o.colors, sizeof colors) == 0;
    }
    bool Uses(Surface* s) const
    {
        if (depth == s) {
            return true;
        }
        for (int i = 0; i < count; ++i) {
            if (colors[i] == s) {
                return true;
            }
        }
        return false;
    }
};

// Ties a set of surfaces to the framebuffer object built for it. The key does not keep its
// surfaces alive, so ForgetSurface has to remove the entry before one of them goes.
struct CachedFramebuffer {
    TargetKey key;
    GLuint name;
    // Framebuffer objects are not shared between contexts: the name is valid only while this
    // device is current, and two devices may hold the same number.
    GLDevice* device;
};

// One array serves all devices, so a lookup for binding must compare the device as well as the
// key.
Utils::Array<CachedFramebuffer>& Framebuffers()
{
    static Utils::Array<CachedFramebuffer> framebuffers;
    return framebuffers;
}

// Key of the last target binding that succeeded. It is read only while hasTargetKey is set, so
// clearing that flag is enough to invalidate it.
TargetKey currentKey;

// Starts from an all-null key, so that unused slots compare equal: count 1 fills slot 0 and leaves
// the others null.
TargetKey MakeKey(int count, Surface* const* colors, Surface* depth)
{
    TargetKey key = {};
    key.count = count;
    key.depth = depth;
    for (int i = 0; i < count && i < DeviceImpl::maxColorBuffers; ++i) {
        key.colors[i] = colors[i];
    }
    return key;
}

// Attaches to whatever framebuffer is bound, so the caller binds the new one first. A surface that
// cannot be attached throws, and SetRenderTargets then deletes the half-built framebuffer.
void AttachColor(GLSurface* s, GLenum attachment)
{
    switch (s->kind) {
    case GLSurface::KindTexture2D:
    case GLSurface::KindCubeFace:
        gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, attachment, s->textureTarget, s->texture, s->level);
        return;
    case GLSurface::KindRenderBuffer:
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT, s->renderBuffer);
        return;
    case GLSurface::KindTexture3DSlice:
        throw Exception("This backend can not bind 3D texture slices as color buffers", ErrorUnsupported);
    case GLSurface::KindBackBuffer:
        throw Exception("Can't bind the back buffer as a color buffer unless it is the only color buffer",
                        ErrorUnsupported);
    }
    throw Exception("Can't bind the given target as color buffer", ErrorInvalidState);
}

void AttachDepth(GLSurface* s)
{
    switch (s->kind) {
    case GLSurface::KindTexture2D:
    case GLSurface::KindCubeFace:
        gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, s->textureTarget, s->texture, s->level);
        // Depth and stencil are two attachment points in OpenGL. A format that holds both has its
        // one image attached to each, or the stencil test would have no buffer to work on.
        if (s->HasStencil()) {
            gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, s->textureTarget, s->texture,
                                    s->level);
        }
        return;
    case GLSurface::KindRenderBuffer:
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, s->renderBuffer);
        if (s->HasStencil()) {
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                       s->renderBuffer);
        }
        return;
    case GLSurface::KindTexture3DSlice:
        throw Exception("This backend can not bind 3d texture slices as depth/stencil buffers", ErrorUnsupported);
    // The back buffer ends up here too: its depth belongs to the window's framebuffer and cannot
    // be attached to another.
    default:
        throw Exception("Can't bind the given surface as depth stencil buffer", ErrorUnsupported);
    }
}

// Only reports: an incomplete framebuffer stays bound and no exception follows, so callers that
// need to know ask GetRenderTargetStatus. A complete one prints nothing.
void PrintFramebufferStatus(GLenum status)
{
    switch (status) {
    case GL_FRAMEBUFFER_COMPLETE_EXT: return;
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT: std::printf("..Framebuffer has an incomplete attachment!\n"); break;
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT:
        std::printf("..Framebuffer has a missing attachment!\n");
        break;
    case 0x8CD8:  // the duplicate-attachment status of early framebuffer drivers
        std::printf("..Framebuffer has a duplicated attachment!\n");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
        std::printf("..Framebuffer has incomplete dimensions (whatever that means)\n");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT: std::printf("..Framebuffer has incomplete formats!\n"); break;
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT:
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT:
        std::printf("..Framebuffer has an incomplete draw buffer!\n");
        break;
    case GL_FRAMEBUFFER_UNSUPPORTED_EXT: std::printf("..Framebuffer is unsupported, damn!\n"); break;
    default: std::printf("..WTF?^^\n"); break;
    }
    std::fflush(stdout);
}

} // namespace

int GLDevice::CachedFramebufferCount() { return Framebuffers().Count(); }

// Covers the framebuffers of all devices, not just this one. Each entry's owner is made current
// before the delete, so another device's context may be current on return.
void GLDevice::ForgetSurface(GLSurface* surface)
{
    Utils::Array<CachedFramebuffer>& cache = Framebuffers();
    // Runs from the end, so that removing entry i does not move entries still to be visited.
    for (int i = cache.Count() - 1; i >= 0; --i) {
        if (cache[i].key.Uses(surface)) {
            cache[i].device->MakeCurrent();
            gl.DeleteFramebuffers(1, &cache[i].name);
            cache.RemoveAt(i);
        }
    }
    // Without this, a new surface allocated at the freed address could match the current key, and
    // SetRenderTargets would return without binding it.
    if (hasTargetKey && currentKey.Uses(surface)) {
        hasTargetKey = false;
    }
}

// ---------------------------------------------------------------- device

GLDevice::GLDevice(int width, int height, GLShadingContext* shadingContext)
    : shadingContext(shadingContext),
      backBuffer(new GLSurface(this, GLSurface::KindBackBuffer, width, height, PixelFormatR8G8B8A8, true)),
      primitiveMode(GL_TRIANGLES)
{
    viewport[2] = width;
    viewport[3] = height;
}

void GLDevice::Initialise()
{
    // Needs a current context. Entries 1 and 2 serve surface copies; entry 0 is also what
    // ReleaseResources tests to learn whether the names exist.
    gl.GenFramebuffers(3, framebuffers);
    SetDefaultStates();
}

GLShadingContext* GLDevice::Checked(GLShadingContext* context)
{
    if (!context) {
        throw Exception("No shading context for the OpenGL device", ErrorDeviceCreation);
    }
    return context;
}

// Has to run while the context still exists. ~GLDevice would be too late, because the subclass
// part is gone by then and MakeCurrent is pure virtual here.
void GLDevice::ReleaseResources()
{
    MakeCurrent();
    // The cached framebuffers of this device go with it.
    Utils::Array<CachedFramebuffer>& cache = Framebuffers();
    for (int i = cache.Count() - 1; i >= 0; --i) {
        if (cache[i].device == this) {
            gl.DeleteFramebuffers(1, &cache[i].name);
            cache.RemoveAt(i);
        }
    }
    hasTargetKey = false;
    if (framebuffers[0]) {
        gl.DeleteFramebuffers(3, framebuffers);
        framebuffers[0] = framebuffers[1] = framebuffers[2] = 0;
    }
    ReleaseDefaultStates();
    delete backBuffer;
    backBuffer = nullptr;
}

// Frees the back buffer if ReleaseResources never ran. After it has, the pointer is null and the
// delete does nothing.
GLDevice::~GLDevice()
{
    delete backBuffer;
}

void GLDevice::Clear(int flags, float red, float green, float blue, float alpha, float depth, int stencil)
{
    MakeCurrent();
    glClearColor(red, green, blue, alpha);
    glClearStencil(stencil);
#ifdef HALVEX_GLES
    glClearDepthf(depth);
#else
    glClearDepth(depth);
#endif
    // glClear obeys the write masks of the last draw; a clear must clear, so
    // open them and have the next draw apply its blend and depth state again.
    if (flags & ClearColor) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Null differs from the state in use, which is how ApplyStates learns that it must send
        // everything again.
        appliedBlendState = nullptr;
    }
    if (flags & (ClearDepth | ClearStencil)) {
        glDepthMask(GL_TRUE);
        glStencilMask(~0u);
        appliedDepthStencilState = nullptr;
    }
    // A scissor test left on by the last draw would clip the clear too.
    glDisable(GL_SCISSOR_TEST);
    appliedRasterizerState = nullptr;
    glClear(((flags & ClearColor) ? GL_COLOR_BUFFER_BIT : 0) | ((flags & ClearDepth) ? GL_DEPTH_BUFFER_BIT : 0) |
            ((flags & ClearStencil) ? GL_STENCIL_BUFFER_BIT : 0));
}

void GLDevice::Flush()
{
    MakeCurrent();
    glFlush();
}

bool GLDevice::IsShaderLanguageSupported(int language) { return shadingContext->IsShaderLanguageSupported(language); }

VertexBuffer* GLDevice::CreateVertexBuffer(BufferMode mode, int size, int stride)
{
    MakeCurrent();
    return new GLVertexBuffer(this, mode, size, stride);
}

IndexBuffer* GLDevice::CreateIndexBuffer(BufferMode mode, int size, IndexType type)
{
    MakeCurrent();
    return new GLIndexBuffer(this, mode, size, type);
}

Surface* GLDevice::CreateSurface(int width, int height, PixelFormat format, int multisampleCount)
{
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES_EXT, &maxSamples);
    if (multisampleCount > maxSamples) {
        throw Exception("CreateSurface(): This device doesn't support this number of multisamples", ErrorUnsupported);
    }
    const GLenum internalFormat = TranslateSurfaceFormat(format);
    GLSurface* s = new GLSurface(this, GLSurface::KindRenderBuffer, width, height, format, true);
    s->multisampleCount = multisampleCount;
    gl.GenRenderbuffers(1, &s->renderBuffer);
    gl.BindRenderbuffer(GL_RENDERBUFFER_EXT, s->renderBuffer);
    // A count of 0 gives ordinary single-sampled storage, so both kinds of surface take this one
    // call.
    gl.RenderbufferStorageMultisample(GL_RENDERBUFFER_EXT, multisampleCount, internalFormat, width, height);
    return s;
}

Texture2D* GLDevice::CreateTexture2D(int width, int height, PixelFormat format, bool renderable)
{
    MakeCurrent();
    return new GLTexture2D(this, width, height, format, renderable);
}

Texture3D* GLDevice::CreateTexture3D(int, int, int, PixelFormat, bool)
{
    throw Exception("This backend does not support 3d textures", ErrorUnsupported);
}

TextureCube* GLDevice::CreateTextureCube(int size, PixelFormat format, bool renderable)
{
    MakeCurrent();
    return new GLTextureCube(this, size, format, renderable);
}

Shader* GLDevice::CreateShader(ShaderType type, bool precompiled, const Utils::String& entryPoint, int reserved,
                               const Utils::String& source)
{
    MakeCurrent();
    return shadingContext->CreateShader(type, precompiled, entryPoint, reserved, source);
}

Program* GLDevice::CreateProgram(Shader* vertexShader, Shader* pixelShader, Shader* geometryShader)
{
    MakeCurrent();
    return shadingContext->CreateProgram(vertexShader, pixelShader, geometryShader);
}

Program* GLDevice::CreateProgram(Shader* vertexShader, Shader* pixelShader)
{
    MakeCurrent();
    return shadingContext->CreateProgram(vertexShader, pixelShader);
}

// Makes the object only. Its settings reach OpenGL when a draw finds it current and not yet
// applied; the same holds for depth-stencil and rasterizer states.
BlendState* GLDevice::CreateBlendState(const BlendStateDesc* desc) { return new GLBlendState(*desc); }

DepthStencilState* GLDevice::CreateDepthStencilState(const DepthStencilStateDesc* desc)
{
    return new GLDepthStencilState(*desc);
}

RasterizerState* GLDevice::CreateRasterizerState(const RasterizerStateDesc* desc) { return new GLRasterizerState(*desc); }

InputLayout* GLDevice::CreateInputLayout(const InputElement* elements, int count)
{
    return new GLInputLayout(elements, count);
}

SemanticMap* GLDevice::CreateSemanticMap(const char* const* names) { return shadingContext->CreateSemanticMap(names); }

SamplerState* GLDevice::CreateSamplerState(const SamplerStateDesc* desc) { return new GLSamplerState(*desc); }

// Takes effect at once, unlike the states that wait for a draw. SetRenderTargets calls it with the
// full target size, so a smaller viewport must be set after the targets.
void GLDevice::SetViewport(int x, int y, int width, int height)
{
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
    glViewport(x, y, width, height);
#ifdef HALVEX_GLES
    glDepthRangef(0.0f, 1.0f);
#else
    glDepthRange(0.0, 1.0);
#endif
}

// Hands over the rectangle only. It clips when the rasterizer state has scissorTestEnable set,
// which ApplyStates turns into the OpenGL switch.
void GLDevice::SetScissorRect(int x, int y, int width, int height)
{
    scissorRect[0] = x;
    scissorRect[1] = y;
    scissorRect[2] = width;
    scissorRect[3] = height;
    glScissor(x, y, width, height);
}

void GLDevice::SetVertexBuffer(int stream, VertexBuffer* buffer)
{
    MakeCurrent();
    DeviceImpl::SetVertexBuffer(stream, buffer);
    // The applied layout points into the old buffer: bind it anew at the next draw.
    if (appliedInputLayout) {
        GLInputLayout* layout = static_cast<GLInputLayout*>(appliedInputLayout);
        for (int i = 0; i < layout->count; ++i) {
            shadingContext->DisableAttribute(layout->elements[i].attributeIndex);
        }
        // With null here, ApplyStates skips its own disabling loop and sets up every attribute
        // again. Setting several streams in a row disables only once, as later calls find no
        // applied layout.
        appliedInputLayout = nullptr;
    }
}

void GLDevice::SetPrimitiveType(PrimitiveType type)
{
    primitiveMode = TranslatePrimitiveType(type);
    DeviceImpl::SetPrimitiveType(type);
}

// Binds at once rather than at the next draw. A null program leaves the old one bound in OpenGL,
// but both fields become null.
void GLDevice::SetProgram(Program* p)
{
    program = p;
    if (p) {
        static_cast<GLProgram*>(p)->Bind();
    }
    appliedProgram = p;
}

// ---------------------------------------------------------------- drawing

void GLDevice::ApplyStates()
{
    // State objects are compared by address, so settings are sent again only when another object
    // is set or Clear has nulled the applied pointer. A change inside an object already applied
    // would go unnoticed.
    if (blendState != appliedBlendState) {
        const GLBlendState* b = static_cast<const GLBlendState*>(blendState);
        if (b->desc.enable) {
            glEnable(GL_BLEND);
            gl.BlendFuncSeparate(b->sourceColor, b->destinationColor, b->sourceAlpha, b->destinationAlpha);
        } else {
            glDisable(GL_BLEND);
        }
        // The write mask counts even with blending off, so it is sent in both cases.
        glColorMask(b->desc.writeRed, b->desc.writeGreen, b->desc.writeBlue, b->desc.writeAlpha);
        appliedBlendState = blendState;
    }
    if (depthStencilState != appliedDepthStencilState) {
        const GLDepthStencilState* d = static_cast<const GLDepthStencilState*>(depthStencilState);
        if (d->desc.depthTestEnable) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(d->depthFunction);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        // With the depth test disabled, OpenGL writes no depth either, whatever this mask says.
        glDepthMask(d->desc.depthWriteEnable);
        if (d->desc.stencilEnable) {
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(d->stencilFunction, d->desc.stencilReference, d->desc.stencilReadMask);
            glStencilMask(d->desc.stencilWriteMask);
            glStencilOp(d->stencilFail, d->stencilDepthFail, d->stencilPass);
        } else {
            glDisable(GL_STENCIL_TEST);
        }
        appliedDepthStencilState = depthStencilState;
    }
    if (rasterizerState != appliedRasterizerState) {
        const GLRasterizerState* r = static_cast<const GLRasterizerState*>(rasterizerState);
        if (r->desc.cullFace != CullFaceNone) {
            glFrontFace(r->desc.frontFace == FrontFaceClockwise ? GL_CW : GL_CCW);
            glEnable(GL_CULL_FACE);
            glCullFace(r->desc.cullFace == CullFaceFront ? GL_FRONT : GL_BACK);
        } else {
            glDisable(GL_CULL_FACE);
        }
        glLineWidth(r->desc.lineWidth);
#ifndef HALVEX_GLES
        // OpenGL ES sizes points in the vertex shader.
        glPointSize(r->desc.pointSize);
#endif
        if (r->desc.scissorTestEnable) {
            glEnable(GL_SCISSOR_TEST);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        appliedRasterizerState = rasterizerState;
    }
    if (inputLayout == appliedInputLayout && semanticMap == appliedSemanticMap) {
        return;
    }
    if (appliedInputLayout) {
        // The old attributes are disabled under the map they were enabled with; under the new map
        // the same indices might mean others.
        if (appliedSemanticMap) {
            shadingContext->SetSemanticMap(appliedSemanticMap);
        }
        GLInputLayout* old = static_cast<GLInputLayout*>(appliedInputLayout);
        for (int i = 0; i < old->count; ++i) {
            shadingContext->DisableAttribute(old->elements[i].attributeIndex);
        }
        appliedInputLayout = nullptr;
    }
    shadingContext->SetSemanticMap(semanticMap);
    GLInputLayout* layout = static_cast<GLInputLayout*>(inputLayout);
    for (int i = 0; i < layout->count; ++i) {
        const InputElement& e = layout->elements[i];
        // A stream number outside the array is treated like an empty stream, so it ends in the
        // exception instead of reading past vertexBuffers.
        VertexBuffer* buffer = e.stream >= 0 && e.stream < maxVertexStreams ? vertexBuffers[e.stream] : nullptr;
        if (!buffer) {
            throw Exception("The current InputLayout reads from stream which has no bound VertexBuffer.",
                            ErrorInvalidState);
        }
        gl.BindBuffer(GL_ARRAY_BUFFER, static_cast<GLVertexBuffer*>(buffer)->store.name);
        shadingContext->EnableAttribute(e.attributeIndex, e.componentCount, layout->types[i], buffer->GetStride(),
                                        e.normalize != 0, e.offset);
    }
    // Recorded only after the loop. If a stream had no buffer, the exception leaves the applied
    // layout null, and the next draw goes through the binding again.
    appliedInputLayout = inputLayout;
    appliedSemanticMap = semanticMap;
}

void GLDevice::Draw(int firstVertex, int vertexCount)
{
    MakeCurrent();
    CallDrawCallListeners();
    CheckDrawable("Attempting to draw something with no Program set");
    // Comes after the listeners, so a state that a listener sets still counts for this draw.
    ApplyStates();
    shadingContext->BeforeDraw();
    glDrawArrays(primitiveMode, firstVertex, vertexCount);
}

void GLDevice::DrawIndexed(int firstIndex, int indexCount, int lowestVertex, int vertexRangeEnd)
{
    if (!indexBuffer) {
        throw Exception("Can not draw indexed geometry without an index buffer", ErrorInvalidState);
    }
    MakeCurrent();
    CallDrawCallListeners();
    CheckDrawable("Attempting to draw something with no Program set");
    ApplyStates();
    shadingContext->BeforeDraw();
    GLIndexBuffer* indices = static_cast<GLIndexBuffer*>(indexBuffer);
    // Bound for each draw, since creating, filling or unlocking any index buffer can leave that
    // one bound to the same target.
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->store.name);
    int indexSize;
    switch (indices->glType) {
    case GL_UNSIGNED_SHORT: indexSize = 2; break;
    case GL_UNSIGNED_INT: indexSize = 4; break;
    default: throw Exception("Invalid index data type enum", ErrorEnumOutOfRange);
    }
    // With an index buffer bound, the last argument is a byte offset and not an address:
    // firstIndex 6 gives 12 with 16-bit indices and 24 with 32-bit ones. Widening to uintptr_t
    // before the multiplication keeps a large index from overflowing int.
    glDrawElements(primitiveMode, indexCount, indices->glType,
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(firstIndex) * indexSize));
}

// ---------------------------------------------------------------- targets

void GLDevice::SetRenderTargets(int count, Surface* const* colors, Surface* depth)
{
    if (count < 0 || count > maxColorBuffers) {
        throw Exception("Can't bind the given target as color buffer", ErrorInvalidState);
    }
    const TargetKey key = MakeKey(count, colors, depth);
    // Binding the same set again does nothing at all, so the viewport keeps what the caller has
    // set since.
    if (hasTargetKey && key == currentKey) {
        return;
    }
    // Runs before the recorded targets change, so the old ones stay recorded when this throws.
    for (int i = 0; i < count; ++i) {
        if (colors[i] == backBuffer && count > 1) {
            throw Exception("Can't bind the back buffer as a color buffer unless it is the only color buffer",
                            ErrorUnsupported);
        }
    }
    MakeCurrent();
    colorBufferCount = count;
    for (int i = 0; i < maxColorBuffers; ++i) {
        colorBuffers[i] = i < count ? colors[i] : nullptr;
    }
    depthStencilBuffer = depth;

    // Two cases mean the window's framebuffer: no surfaces at all, or the back buffer as the sole
    // color surface. Framebuffer 0 takes no attachments, so a depth surface passed with the back
    // buffer is not attached.
    if ((count == 0 && !depth) || (count == 1 && colors[0] == backBuffer)) {
        currentFramebuffer = 0;
        gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
        SetViewport(0, 0, backBuffer->GetWidth(), backBuffer->GetHeight());
    } else {
        Utils::Array<CachedFramebuffer>& cache = Framebuffers();
        GLuint name = 0;
        // Zero is never a generated name, so it marks that nothing was found, and a hit ends the
        // loop.
        for (int i = 0; i < cache.Count() && !name; ++i) {
            if (cache[i].device == this && cache[i].key == key) {
                name = cache[i].name;
            }
        }
        if (!name) {
            gl.GenFramebuffers(1, &name);
            gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, name);
            try {
                for (int i = 0; i < count; ++i) {
                    AttachColor(static_cast<GLSurface*>(colors[i]), GL_COLOR_ATTACHMENT0_EXT + i);
                }
                if (depth) {
                    AttachDepth(static_cast<GLSurface*>(depth));
                }
            } catch (...) {
                // currentFramebuffer still names the framebuffer bound before this call, as it is
                // set only after a successful build. Nothing has entered the cache yet, so
                // deleting the new name is all the cleanup needed.
                gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, currentFramebuffer);
                gl.DeleteFramebuffers(1, &name);
                throw;
            }
            // Without color surfaces there is nothing to draw to or read from.
            if (count == 0) {
#ifdef HALVEX_GLES
                const GLenum none = GL_NONE;
                gl.DrawBuffers(1, &none);
#else
                glDrawBuffer(GL_NONE);
#endif
                // The draw and read buffer settings are part of the framebuffer object, so a
                // cached one needs them only once, when it is built.
                glReadBuffer(GL_NONE);
            }
            cache.Add(CachedFramebuffer{key, name, this});
        }
        currentFramebuffer = name;
        gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, name);
        Surface* first = count > 0 ? colors[0] : depth;
        SetViewport(0, 0, first->GetWidth(), first->GetHeight());
    }
    // Reached only when everything above succeeded, so a failed call never leaves its key behind
    // for the early return to match.
    currentKey = key;
    hasTargetKey = true;
    PrintFramebufferStatus(gl.CheckFramebufferStatus(GL_FRAMEBUFFER_EXT));
}

RenderTargetStatus GLDevice::GetRenderTargetStatus()
{
    bool any = depthStencilBuffer != nullptr;
    for (int i = 0; i < maxColorBuffers; ++i) {
        any = any || colorBuffers[i] != nullptr;
    }
    // With nothing recorded the window's framebuffer is in use, which is taken as complete without
    // asking OpenGL.
    if (!any) {
        return RenderTargetStatusComplete;
    }
    const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER_EXT);
    if (status == GL_FRAMEBUFFER_COMPLETE_EXT) {
        return RenderTargetStatusComplete;
    }
    return status == GL_FRAMEBUFFER_UNSUPPORTED_EXT ? RenderTargetStatusUnsupported : RenderTargetStatusIncomplete;
}

void GLDevice::Finish()
{
    MakeCurrent();
    glFinish();
}

Halvex::Utils::String GLDevice::GetRendererName()
{
    MakeCurrent();
    const GLubyte* name = glGetString(GL_RENDERER);
    return name ? reinterpret_cast<const char*>(name) : "OpenGL";
}

int GLDevice::GetSampleCount()
{
    MakeCurrent();
    GLint samples = 0;
    // Asks about the framebuffer bound for drawing, so the answer changes with the render targets.
    // A failed query leaves 0.
    glGetIntegerv(GL_SAMPLES, &samples);
    return samples;
}

// The caller's rgba must have room for width * height * 4 bytes: a 2 by 2 read fills 16.
bool GLDevice::ReadBackBuffer(int width, int height, unsigned char* rgba, bool bottomFirst)
{
    MakeCurrent();
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER_EXT, 0);
    glReadBuffer(GL_BACK);
    // An alignment of 1 packs the rows without gaps, which the flip below relies on when it takes
    // a row to be width * 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER_EXT, currentFramebuffer);
    if (bottomFirst) {
        return true;
    }
    // OpenGL's rows start at the bottom.
    const size_t row = size_t(width) * 4;
    // Swaps rows in pairs from the outside in. With height 5, rows 0 and 4 change places, then 1
    // and 3, and row 2 stays, so the loop can stop at height / 2.
    for (int y = 0; y < height / 2; ++y) {
        unsigned char* top = rgba + size_t(y) * row;
        std::swap_ranges(top, top + row, rgba + size_t(height - 1 - y) * row);
    }
    return true;
}

void GLDevice::AfterCopy()
{
    // A copy leaves the recorded render targets bound, not the window's framebuffer.
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, currentFramebuffer);
}

} // namespace Graphics
} // namespace Halvex
