#pragma once

// The OpenGL device's textures. Each owns the surfaces it hands out for its
// levels (and faces) and deletes them, and its texture name, with itself.

#include "GLSurface.h"
#include "GLTranslations.h"
#include "halvex/graphics/Texture2D.h"
#include "halvex/graphics/TextureCube.h"
#include "halvex/graphics/SamplerState.h"

namespace Halvex {
namespace Graphics {

class GLTexture2D : public Texture2D {
public:
    static const int maxLevels = 16;

    GLTexture2D(GLDevice* device, int width, int height, PixelFormat format, bool renderable);
    ~GLTexture2D() override;

    PixelFormat GetFormat() override { return pixelFormat; }
    TextureType GetType() override { return TextureType2D; }
    void SetData(int level, const void* data, bool generateMipmaps) override;
    void GenerateMipmaps() override;
    Surface* GetSurface(int level) override;
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }

    GLSurface* surfaces[maxLevels] = {};
    GLDevice* device;
    int width;
    int height;
    GLuint name = 0;
    GLFormat format;
    PixelFormat pixelFormat;
    bool renderable;
};

class GLTextureCube : public TextureCube {
public:
    static const int maxLevels = 16;

    GLTextureCube(GLDevice* device, int size, PixelFormat format, bool renderable);
    ~GLTextureCube() override;

    PixelFormat GetFormat() override { return pixelFormat; }
    TextureType GetType() override { return TextureTypeCube; }
    void SetData(TextureFace face, int level, const void* data, bool generateMipmaps) override;
    void GenerateMipmaps() override;
    Surface* GetSurface(TextureFace face, int level) override;
    int GetSize() override { return width; }

    GLSurface* surfaces[6][maxLevels] = {};
    GLDevice* device;
    GLuint name = 0;
    int width;
    int height;
    GLFormat format;
    PixelFormat pixelFormat;
    bool renderable;
};

// Bytes of one level of a compressed texture (4x4 blocks of 8 or 16 bytes).
int CompressedLevelSize(PixelFormat format, int width, int height);

// Stores a sampler state's filters and wrapping in the texture (linear and
// repeating without one), leaving the texture bound before as it was; its
// name, and its target in `target` when given. 3D textures are refused.
GLuint PrepareSampling(Texture* texture, SamplerState* state, GLenum* target = nullptr);

} // namespace Graphics
} // namespace Halvex
