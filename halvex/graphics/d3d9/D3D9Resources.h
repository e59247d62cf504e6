#pragma once

#include "halvex/graphics/IndexBuffer.h"
#include "halvex/graphics/SamplerState.h"
#include "halvex/graphics/Surface.h"
#include "halvex/graphics/Texture2D.h"
#include "halvex/graphics/Texture3D.h"
#include "halvex/graphics/TextureCube.h"
#include "halvex/graphics/VertexBuffer.h"
#include "halvex/utils/WindowsApi.h"

#include <d3d9.h>

namespace Halvex {
namespace Graphics {

// A colour or depth-stencil surface; owns a reference to its Direct3D surface.
class D3D9Surface : public Surface {
public:
    D3D9Surface(IDirect3DDevice9* device, IDirect3DSurface9* surface, bool renderable);
    ~D3D9Surface() override;

    void Copy(Surface* source, int sourceX, int sourceY, int sourceWidth, int sourceHeight, int x, int y, int width,
              int height, FilterMode filter) override;
    int GetWidth() override;
    int GetHeight() override;

    IDirect3DSurface9* GetD3DSurface() { return surface; }
    bool IsRenderable() const { return renderable; }

private:
    IDirect3DDevice9* device;
    IDirect3DSurface9* surface;
    bool renderable;
};

class D3D9VertexBuffer : public VertexBuffer {
public:
    D3D9VertexBuffer(IDirect3DDevice9* device, BufferMode mode, int size, int stride);
    ~D3D9VertexBuffer() override;

    void SetData(const void* data, int offset, int size) override;
    void* Lock(LockMode mode, int offset, int size) override;
    void Unlock() override;
    int GetSize() override { return size; }
    int GetStride() override { return stride; }

    IDirect3DVertexBuffer9* GetD3DBuffer() { return buffer; }

private:
    IDirect3DVertexBuffer9* buffer;
    int size;
    int stride;
    void* locked;
    BufferMode mode;
};

class D3D9IndexBuffer : public IndexBuffer {
public:
    D3D9IndexBuffer(IDirect3DDevice9* device, BufferMode mode, int size, IndexType type);
    ~D3D9IndexBuffer() override;

    void SetData(const void* data, int offset, int size) override;
    void* Lock(LockMode mode, int offset, int size) override;
    void Unlock() override;
    int GetSize() override { return size; }
    IndexType GetIndexType() override { return type; }

    IDirect3DIndexBuffer9* GetD3DBuffer() { return buffer; }

private:
    IDirect3DIndexBuffer9* buffer;
    int size;
    void* locked;
    BufferMode mode;
    IndexType type;
};

class D3D9Texture2D : public Texture2D {
public:
    D3D9Texture2D(IDirect3DDevice9* device, int width, int height, PixelFormat format, bool renderable);
    ~D3D9Texture2D() override;

    PixelFormat GetFormat() override { return format; }
    TextureType GetType() override { return TextureType2D; }
    void SetData(int level, const void* data, bool generateMipmaps) override;
    void GenerateMipmaps() override;
    Surface* GetSurface(int level) override;
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }

    IDirect3DBaseTexture9* GetD3DTexture() { return texture; }

private:
    void MakeLevelsBelow(int level, bool asked);

    int width;
    int height;
    PixelFormat format;
    IDirect3DTexture9* texture;
    // The levels uploaded on purpose, a bit each: never filtered over.
    unsigned uploadedLevels = 0;
    bool renderable;
    D3D9Surface* surfaces[16] = {};
    IDirect3DDevice9* device;
};

class D3D9Texture3D : public Texture3D {
public:
    D3D9Texture3D(IDirect3DDevice9* device, int width, int height, int depth, PixelFormat format, bool renderable);
    ~D3D9Texture3D() override;

    PixelFormat GetFormat() override { return format; }
    TextureType GetType() override { return TextureType3D; }
    void SetData(int level, const void* data, bool generateMipmaps) override;
    void GenerateMipmaps() override;
    Surface* GetSurface(int level) override;
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    int GetDepth() override { return depth; }

    IDirect3DBaseTexture9* GetD3DTexture() { return texture; }

private:
    int width;
    int height;
    int depth;
    PixelFormat format;
    IDirect3DVolumeTexture9* texture;
    bool renderable;
};

class D3D9TextureCube : public TextureCube {
public:
    D3D9TextureCube(IDirect3DDevice9* device, int size, PixelFormat format, bool renderable);
    ~D3D9TextureCube() override;

    PixelFormat GetFormat() override { return format; }
    TextureType GetType() override { return TextureTypeCube; }
    void SetData(TextureFace face, int level, const void* data, bool generateMipmaps) override;
    void GenerateMipmaps() override;
    Surface* GetSurface(TextureFace face, int level) override;
    int GetSize() override { return size; }

    // The texture to sample, its smaller levels made first when a face changed.
    IDirect3DBaseTexture9* GetD3DTexture();

private:
    void MakeLevelsBelow(int level, bool asked);

    int size;
    // Set by SetData: the smaller levels are made once, when the texture is
    // next used, rather than after each face (Wine's Direct3D then overwrites
    // faces written before), below each level given since (a bit a level).
    unsigned pendingLevels = 0;
    bool mipmapsAsked = false;
    // The levels uploaded on purpose, a bit each: never filtered over.
    unsigned uploadedLevels = 0;
    PixelFormat format;
    IDirect3DCubeTexture9* texture;
    bool renderable;
    D3D9Surface* surfaces[6][16] = {};
    IDirect3DDevice9* device;
};

class D3D9SamplerState : public SamplerState {
public:
    // Throws for a magnification or minification filter of none.
    explicit D3D9SamplerState(const SamplerStateDesc& desc);

    D3DTEXTUREADDRESS addressU;
    D3DTEXTUREADDRESS addressV;
    D3DTEXTUREADDRESS addressW;
    D3DTEXTUREFILTERTYPE magFilter;
    D3DTEXTUREFILTERTYPE minFilter;
    D3DTEXTUREFILTERTYPE mipFilter;
};

// The Direct3D texture behind any of the three kinds.
IDirect3DBaseTexture9* D3DTextureOf(Texture* texture);

} // namespace Graphics
} // namespace Halvex
