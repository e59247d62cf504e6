#pragma once

#include "halvex/graphics/Surface.h"

#include "GLHeaders.h"

namespace Halvex {
namespace Graphics {

class GLDevice;

// A 2D image of the OpenGL device: a texture level, a cube face level, a
// stand-alone render buffer or the back buffer. Texture surfaces belong to
// their texture, the back buffer to the device, render buffers to their creator.
class GLSurface : public Surface {
public:
    enum Kind { KindTexture2D = 0, KindCubeFace = 1, KindTexture3DSlice = 2, KindRenderBuffer = 3, KindBackBuffer = 4 };

    GLSurface(GLDevice* device, Kind kind, int width, int height, PixelFormat format, bool renderable);
    ~GLSurface() override;

    void Copy(Surface* source, int sourceX, int sourceY, int sourceWidth, int sourceHeight, int x, int y, int width,
              int height, FilterMode filter) override;
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }

    // Attaches the surface to a framebuffer target at its format's copy attachment.
    void AttachForCopy(GLenum framebufferTarget, GLenum attachment, bool withStencil);
    void DetachForCopy(GLenum framebufferTarget, GLenum attachment, bool withStencil);

    Kind kind;
    GLuint texture = 0;
    GLenum textureTarget = GL_TEXTURE_2D;  // the 2D texture's target, or the cube face
    int level = 0;
    int multisampleCount = 0;
    int width;
    int height;
    TextureFace face = TextureFacePositiveX;
    PixelFormat format;
    GLuint renderBuffer = 0;
    // Depth and stencil share one packed store, attached at both points.
    bool HasStencil() const { return format == PixelFormatDepth24Stencil8; }
    GLDevice* device;
    bool renderable;
};

} // namespace Graphics
} // namespace Halvex
