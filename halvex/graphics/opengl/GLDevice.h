#pragma once

#include "GLShadingContext.h"
#include "GLSurface.h"
#include "halvex/graphics/DeviceImpl.h"

namespace Halvex {
namespace Graphics {

// The OpenGL 2 device: everything that is plain OpenGL. The platform part
// (making the context, presenting, making it current) is a subclass; shader
// code goes through the shading context. No 3D textures.
class GLDevice : public DeviceImpl {
public:
    ~GLDevice() override;

    virtual void MakeCurrent() = 0;

    void Clear(int flags, float red, float green, float blue, float alpha, float depth, int stencil) override;
    void Flush() override;
    void Finish() override;
    Halvex::Utils::String GetRendererName() override;
    int GetSampleCount() override;
    bool IsShaderLanguageSupported(int language) override;
    bool IsTextureOriginLowerLeft() override { return true; }
    bool HasSymmetricDepthRange() override { return true; }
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
    void SetScissorRect(int x, int y, int width, int height) override;
    void SetVertexBuffer(int stream, VertexBuffer* buffer) override;
    void SetPrimitiveType(PrimitiveType type) override;
    void SetProgram(Program* program) override;
    void SetRenderTargets(int count, Surface* const* colors, Surface* depthStencil) override;
    RenderTargetStatus GetRenderTargetStatus() override;
    void Draw(int firstVertex, int vertexCount) override;
    void DrawIndexed(int firstIndex, int indexCount, int lowestVertex, int vertexRangeEnd) override;

    GLShadingContext* GetShadingContext() const { return shadingContext; }

    // Reads the back buffer of the frame drawn so far (before Present) as
    // width * height RGBA pixels, top row first (or, cheaper, as OpenGL keeps
    // them: bottom row first).
    bool ReadBackBuffer(int width, int height, unsigned char* rgba, bool bottomFirst = false) override;

    // For surfaces: the framebuffers Copy blits between, and what follows a copy.
    GLuint GetCopyReadFramebuffer() const { return framebuffers[1]; }
    GLuint GetCopyDrawFramebuffer() const { return framebuffers[2]; }
    void AfterCopy();
    // A surface is going: drop every cached framebuffer it is part of.
    void ForgetSurface(GLSurface* surface);

    // How many framebuffer objects the binding cache holds (for diagnostics).
    static int CachedFramebufferCount();

protected:
    // The subclass creates the context, makes it current and then calls Initialise.
    GLDevice(int backBufferWidth, int backBufferHeight, GLShadingContext* shadingContext);
    void Initialise();
    void ReleaseResources();
    // The context the subclass's factory made; throws when it made none.
    static GLShadingContext* Checked(GLShadingContext* context);

    GLShadingContext* shadingContext;

private:
    void ApplyStates();

    GLSurface* backBuffer;
    GLuint framebuffers[3] = {};
    GLenum primitiveMode;
    bool hasTargetKey = false;
    GLuint currentFramebuffer = 0;
};

} // namespace Graphics
} // namespace Halvex
