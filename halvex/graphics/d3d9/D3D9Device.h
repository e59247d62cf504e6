#pragma once

#include "D3D9Resources.h"
#include "halvex/graphics/BlendState.h"
#include "halvex/graphics/DepthStencilState.h"
#include "halvex/graphics/DeviceImpl.h"
#include "halvex/graphics/InputLayout.h"
#include "halvex/graphics/RasterizerState.h"
#include "halvex/graphics/SemanticMap.h"
#include "halvex/platform/Window.h"

namespace Halvex {
namespace Graphics {

class D3D9BlendState : public BlendState {
public:
    explicit D3D9BlendState(const BlendStateDesc& desc);
    DWORD writeMask;
    D3DBLEND sourceColor, destinationColor, sourceAlpha, destinationAlpha;
    bool enable;
};

class D3D9DepthStencilState : public DepthStencilState {
public:
    explicit D3D9DepthStencilState(const DepthStencilStateDesc& desc);
    bool depthEnable;
    D3DCMPFUNC depthFunction;
    bool depthWrite;
    bool stencilEnable;
    D3DCMPFUNC stencilFunction;
    DWORD reference, writeMask, readMask;
    D3DSTENCILOP fail, depthFail, pass;
};

class D3D9RasterizerState : public RasterizerState {
public:
    explicit D3D9RasterizerState(const RasterizerStateDesc& desc);
    float pointSize;
    float lineWidth;
    D3DCULL cullMode;
    bool scissorEnable;
};

// For each attribute index, the declaration usage and usage index it feeds.
class D3D9SemanticMap : public SemanticMap {
public:
    // Throws for a name this backend does not take.
    explicit D3D9SemanticMap(const char* const* names);
    bool named[16] = {};
    D3DDECLUSAGE usages[16] = {};
    BYTE indices[16] = {};
};

class D3D9InputLayout : public InputLayout {
public:
    D3D9InputLayout(IDirect3DDevice9* device, const InputElement* elements, int count, D3D9SemanticMap* map);
    ~D3D9InputLayout() override;
    int GetElements(int capacity, InputElement* elements) override;

    IDirect3DVertexDeclaration9* declaration;

private:
    InputElement elements[16] = {};
    int count;
};

// The device contract on Direct3D 9. A scene is open from
// creation on and between presents.
class D3D9Device : public DeviceImpl {
public:
    // Throws the creation failures (code 6, or 2 and 4 for the depth format).
    // options: DeviceOption bits.
    D3D9Device(Window* window, DepthStencilFormat depthFormat, int multisampleCount, int options);
    ~D3D9Device() override;

    void Clear(int flags, float red, float green, float blue, float alpha, float depth, int stencil) override;
    void Flush() override {}
    void Finish() override;
    Halvex::Utils::String GetRendererName() override;
    int GetSampleCount() override;
    bool Present() override;
    bool IsShaderLanguageSupported(int language) override { return language == ShadingLanguageHlsl; }
    bool IsTextureOriginLowerLeft() override { return false; }
    bool HasSymmetricDepthRange() override { return false; }
    Surface* GetBackBuffer() override { return backBuffer; }

    VertexBuffer* CreateVertexBuffer(BufferMode mode, int size, int stride) override;
    IndexBuffer* CreateIndexBuffer(BufferMode mode, int size, IndexType type) override;
    Surface* CreateSurface(int width, int height, PixelFormat format, int multisampleCount) override;
    Texture2D* CreateTexture2D(int width, int height, PixelFormat format, bool renderable) override;
    Texture3D* CreateTexture3D(int width, int height, int depth, PixelFormat format, bool renderable) override;
    TextureCube* CreateTextureCube(int size, PixelFormat format, bool renderable) override;
    Shader* CreateShader(ShaderType type, bool precompiled, const Utils::String& entryPoint, int reserved,
                         const Utils::String& source) override;
    Program* CreateProgram(Shader* vertexShader, Shader* pixelShader, Shader* geometryShader) override;
    Program* CreateProgram(Shader* vertexShader, Shader* pixelShader) override;
    BlendState* CreateBlendState(const BlendStateDesc* desc) override;
    DepthStencilState* CreateDepthStencilState(const DepthStencilStateDesc* desc) override;
    RasterizerState* CreateRasterizerState(const RasterizerStateDesc* desc) override;
    InputLayout* CreateInputLayout(const InputElement* elements, int count) override;
    SemanticMap* CreateSemanticMap(const char* const* names) override;
    SamplerState* CreateSamplerState(const SamplerStateDesc* desc) override;

    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int* x, int* y, int* width, int* height) override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void SetVertexBuffer(int stream, VertexBuffer* buffer) override;
    void SetIndexBuffer(IndexBuffer* buffer) override;
    void SetPrimitiveType(PrimitiveType type) override;
    void SetProgram(Program* program) override;
    void SetRenderTargets(int count, Surface* const* colors, Surface* depthStencil) override;
    RenderTargetStatus GetRenderTargetStatus() override { return RenderTargetStatusComplete; }
    void Draw(int firstVertex, int vertexCount) override;
    void DrawIndexed(int firstIndex, int indexCount, int lowestVertex, int vertexRangeEnd) override;

    IDirect3DDevice9* GetD3DDevice() { return device; }
    // Copies the back buffer's top-left width x height pixels out as R, G, B,
    // A bytes, top row first or, with bottomFirst, bottom row first. False
    // when the device cannot hand them over.
    bool ReadBackBuffer(int width, int height, unsigned char* rgba, bool bottomFirst = false) override;
    // The presentation parameters the device was made with.
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return presentParameters; }

private:
    void ApplyStates();

    IDirect3DDevice9* device;
    HWND window;
    D3DPRESENT_PARAMETERS presentParameters;
    D3DPRIMITIVETYPE d3dPrimitiveType;
    IDirect3DSurface9* ownDepthStencil;
    IDirect3DSurface9* ownBackBuffer;
    D3D9Surface* backBuffer;
    Window* windowObject;
};

// Makes the Direct3D 9 device for a window, with the default states set.
Device* CreateD3D9Device(Window* window, DepthStencilFormat depthFormat, int multisampleCount, int options);

} // namespace Graphics
} // namespace Halvex
