/*
 * Copies a rectangle between two surfaces by blitting between a read and a draw framebuffer that
 * the device provides. Copy checks both surfaces, attaches each through AttachForCopy, blits, then
 * takes them off again through DetachForCopy, so that the framebuffers do not go on referring to
 * them. The attachment point and mask come from the pixel format, while the surface's kind decides
 * which OpenGL call attaches it.
 */
#include "GLSurface.h"

#include "GLDevice.h"
#include "GLFunctions.h"
#include "GLTranslations.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/UtilsException.h"

#include <cstdio>

namespace Halvex {
namespace Graphics {

GLSurface::GLSurface(GLDevice* device, Kind kind, int width, int height, PixelFormat format, bool renderable)
    : kind(kind), width(width), height(height), format(format), device(device), renderable(renderable)
{
}

GLSurface::~GLSurface()
{
    // Framebuffers made for this surface must not serve a later one at its address.
    device->ForgetSurface(this);
    // Only a render buffer is deleted here; a texture's name belongs to the texture object.
    // Deleting acts on the current context, hence MakeCurrent first.
    if (kind == KindRenderBuffer && renderBuffer) {
        device->MakeCurrent();
        gl.DeleteRenderbuffers(1, &renderBuffer);
    }
}

void GLSurface::AttachForCopy(GLenum target, GLenum attachment, bool withStencil)
{
    switch (kind) {
    case KindTexture2D:
    case KindCubeFace:
        gl.FramebufferTexture2D(target, attachment, textureTarget, texture, level);
        if (withStencil) {
            gl.FramebufferTexture2D(target, GL_STENCIL_ATTACHMENT_EXT, textureTarget, texture, level);
        }
        break;
    case KindRenderBuffer:
        gl.FramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER_EXT, renderBuffer);
        if (withStencil) {
            gl.FramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, renderBuffer);
        }
        break;
    case KindBackBuffer:
        // The back buffer cannot be attached to another framebuffer, so framebuffer 0 takes the
        // place of the copy framebuffer on this target.
        gl.BindFramebuffer(target, 0);
        break;
    case KindTexture3DSlice:
        throw Exception("This device is unable to copy data from/to a surface from a 3D texture", ErrorUnsupported);
    default:
        throw Exception("Surface::Copy(): Can not copy from/to the given surface", ErrorApiCall);
    }
}

void GLSurface::DetachForCopy(GLenum target, GLenum attachment, bool withStencil)
{
    // Nothing was attached for the back buffer, so there is nothing to take off.
    if (kind == KindBackBuffer) {
        return;
    }
    if (kind == KindRenderBuffer) {
        gl.FramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER_EXT, 0);
        if (withStencil) {
            gl.FramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
        }
    } else {
        gl.FramebufferTexture2D(target, attachment, textureTarget, 0, 0);
        if (withStencil) {
            gl.FramebufferTexture2D(target, GL_STENCIL_ATTACHMENT_EXT, textureTarget, 0, 0);
        }
    }
}

void GLSurface::Copy(Surface* sourceSurface, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh,
                     FilterMode filter)
{
    // The cast is unchecked: the source must be a GLSurface.
    GLSurface* source = static_cast<GLSurface*>(sourceSurface);
    if (!renderable || !source->renderable) {
        throw Exception("Surface::Copy(): both source and destination surfaces must be renderable", ErrorApiCall);
    }
    if (filter != FilterModePoint && filter != FilterModeLinear) {
        throw Exception("Surface::Copy(): invalid filter mode", ErrorEnumOutOfRange);
    }
    GLenum sourceAttachment, attachment;
    GLbitfield sourceMask, mask;
    bool sourceStencil, stencil;
    CopyAttachment(source->format, &sourceAttachment, &sourceMask, &sourceStencil);
    CopyAttachment(format, &attachment, &mask, &stencil);
    // Colour formats share one attachment, so R8G8B8A8 to FloatR16G16B16A16 passes this check,
    // while colour to Depth16 is refused.
    if (sourceAttachment != attachment) {
        throw Exception("Surface::Copy(): Source/destination buffer is of incompatible types.", ErrorIncompatibleData);
    }
    device->MakeCurrent();
    // Errors left by earlier calls must not be taken for this copy's.
    while (glGetError() != GL_NO_ERROR) {
    }
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER_EXT, device->GetCopyReadFramebuffer());
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, device->GetCopyDrawFramebuffer());
    source->AttachForCopy(GL_READ_FRAMEBUFFER_EXT, sourceAttachment, sourceStencil);
    AttachForCopy(GL_DRAW_FRAMEBUFFER_EXT, attachment, stencil);
    // OpenGL blits depth and stencil only with nearest filtering.
    const bool colorOnly = sourceMask == GL_COLOR_BUFFER_BIT;
    // The blit takes corners, not sizes: sx 10 with sw 20 spans 10 to 30.
    gl.BlitFramebuffer(sx, sy, sx + sw, sy + sh, dx, dy, dx + dw, dy + dh, sourceMask,
                       filter == FilterModeLinear && colorOnly ? GL_LINEAR : GL_NEAREST);
    // Read before the cleanup below, whose own calls could raise errors too; the throw waits until
    // the surfaces are detached.
    const GLenum error = glGetError();
    // Bound again because attaching a back buffer put framebuffer 0 on its target, and the detach
    // calls act on whatever is bound.
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER_EXT, device->GetCopyReadFramebuffer());
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, device->GetCopyDrawFramebuffer());
    source->DetachForCopy(GL_READ_FRAMEBUFFER_EXT, sourceAttachment, sourceStencil);
    DetachForCopy(GL_DRAW_FRAMEBUFFER_EXT, attachment, stencil);
    device->AfterCopy();
    if (error != GL_NO_ERROR) {
        char message[96];
        std::snprintf(message, sizeof message, "Surface::Copy(): the copy failed (OpenGL error 0x%04X)", error);
        throw Utils::UtilsException(message, ErrorApiCall);
    }
}

} // namespace Graphics
} // namespace Halvex
