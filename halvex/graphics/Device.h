#pragma once

#include "BlendState.h"
#include "DepthStencilState.h"
#include "IndexBuffer.h"
#include "InputLayout.h"
#include "Program.h"
#include "RasterizerState.h"
#include "SamplerState.h"
#include "SemanticMap.h"
#include "Shader.h"
#include "Surface.h"
#include "halvex/utils/String.h"
#include "Texture2D.h"
#include "Texture3D.h"
#include "TextureCube.h"
#include "VertexBuffer.h"

namespace Halvex {
namespace Graphics {

// The rendering contract every backend fulfils. One device per process, made
// at start-up for the backend the viewer chose. Objects it creates belong to
// the caller, except the back buffer (the device's) and texture surfaces (the
// texture's). State set on it takes effect lazily at the next draw.
class Device : public Object {
public:
    // Called by the device immediately before every draw.
    class DrawCallListener : public Object {
    public:
        virtual void OnDrawCall() = 0;
    };

    virtual void Clear(int flags, float red, float green, float blue, float alpha, float depth, int stencil) = 0;
    virtual void Flush() = 0;
    // Waits until the device has carried out every command given so far: a
    // frame's work timed, not only its submission.
    virtual void Finish() = 0;
    // The back buffer's top-left width x height pixels as RGBA, top row first
    // (bottom row first when asked, which costs OpenGL nothing); false when
    // they cannot be read.
    virtual bool ReadBackBuffer(int width, int height, unsigned char* rgba, bool bottomFirst = false) = 0;
    // What draws, as its driver names it, and the samples a pixel of the back buffer has.
    virtual Halvex::Utils::String GetRendererName() = 0;
    virtual int GetSampleCount() = 0;
    // Shows the frame and pumps the window's messages; false when the program must stop.
    virtual bool Present() = 0;
    // 1: the OpenGL backend's shading language, 2: Direct3D 9's.
    virtual bool IsShaderLanguageSupported(int language) = 0;
    virtual bool IsTextureOriginLowerLeft() = 0;
    virtual bool HasSymmetricDepthRange() = 0;
    virtual int GetMaxVertexStreams() = 0;
    virtual Surface* GetBackBuffer() = 0;
    virtual VertexBuffer* CreateVertexBuffer(BufferMode mode, int size, int stride) = 0;
    virtual IndexBuffer* CreateIndexBuffer(BufferMode mode, int size, IndexType type) = 0;
    virtual Surface* CreateSurface(int width, int height, PixelFormat format, int multisampleCount) = 0;
    virtual Texture2D* CreateTexture2D(int width, int height, PixelFormat format, bool renderable) = 0;
    virtual Texture3D* CreateTexture3D(int width, int height, int depth, PixelFormat format, bool renderable) = 0;
    virtual TextureCube* CreateTextureCube(int size, PixelFormat format, bool renderable) = 0;
    virtual Shader* CreateShader(ShaderType type, bool precompiled, const Utils::String& entryPoint, int reserved,
                                 const Utils::String& source) = 0;
    virtual Program* CreateProgram(Shader* vertexShader, Shader* pixelShader, Shader* geometryShader) = 0;
    virtual Program* CreateProgram(Shader* vertexShader, Shader* pixelShader) = 0;
    virtual BlendState* CreateBlendState(const BlendStateDesc* desc) = 0;
    virtual DepthStencilState* CreateDepthStencilState(const DepthStencilStateDesc* desc) = 0;
    virtual RasterizerState* CreateRasterizerState(const RasterizerStateDesc* desc) = 0;
    virtual InputLayout* CreateInputLayout(const InputElement* elements, int count) = 0;
    // names: 16 entries, null where an attribute index has no semantic.
    virtual SemanticMap* CreateSemanticMap(const char* const* names) = 0;
    virtual SamplerState* CreateSamplerState(const SamplerStateDesc* desc) = 0;
    virtual void SetViewport(int x, int y, int width, int height) = 0;
    virtual void SetScissorRect(int x, int y, int width, int height) = 0;
    virtual void SetBlendState(BlendState* state) = 0;
    virtual void SetDepthStencilState(DepthStencilState* state) = 0;
    virtual void SetRasterizerState(RasterizerState* state) = 0;
    virtual void SetInputLayout(InputLayout* layout) = 0;
    virtual void SetSemanticMap(SemanticMap* map) = 0;
    virtual void SetVertexBuffer(int stream, VertexBuffer* buffer) = 0;
    virtual void SetIndexBuffer(IndexBuffer* buffer) = 0;
    virtual void SetPrimitiveType(PrimitiveType type) = 0;
    virtual void SetProgram(Program* program) = 0;
    virtual void SetRenderTargets(int count, Surface* const* colors, Surface* depthStencil) = 0;
    virtual void GetViewport(int* x, int* y, int* width, int* height) = 0;
    virtual void GetScissorRect(int* x, int* y, int* width, int* height) = 0;
    virtual BlendState* GetBlendState() = 0;
    virtual DepthStencilState* GetDepthStencilState() = 0;
    virtual RasterizerState* GetRasterizerState() = 0;
    virtual InputLayout* GetInputLayout() = 0;
    virtual SemanticMap* GetSemanticMap() = 0;
    virtual VertexBuffer* GetVertexBuffer(int stream) = 0;
    virtual IndexBuffer* GetIndexBuffer() = 0;
    virtual PrimitiveType GetPrimitiveType() = 0;
    virtual Program* GetProgram() = 0;
    virtual Surface* GetColorBuffer(int index) = 0;
    virtual int GetColorBufferCount() = 0;
    virtual Surface* GetDepthStencilBuffer() = 0;
    virtual RenderTargetStatus GetRenderTargetStatus() = 0;
    virtual void Draw(int firstVertex, int vertexCount) = 0;
    virtual void DrawIndexed(int firstIndex, int indexCount, int lowestVertex, int vertexRangeEnd) = 0;
    virtual void AddDrawCallListener(DrawCallListener* listener) = 0;
    virtual void RemoveDrawCallListener(DrawCallListener* listener) = 0;
};

} // namespace Graphics
} // namespace Halvex
