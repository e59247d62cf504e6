#pragma once

// The null backend: a headless device that implements the whole contract
// with plain memory, for the tests and for the tools that load content
// without drawing it. It records every call in a log, and takes a program's uniforms from the
// "uniform TYPE NAME;" lines (or "uniform TYPE NAME[N];") of its shaders' text.

#include "halvex/graphics/DeviceImpl.h"

#include <map>
#include <string>
#include <vector>

namespace Halvex {
namespace Graphics {

class RecordingParameter : public Parameter {
public:
    RecordingParameter(const Halvex::Utils::String& name, ParameterType type, int arraySize, bool valid,
                       std::vector<std::string>* log);

    Halvex::Utils::String GetName() override { return name; }
    ParameterType GetType() override;
    int GetArraySize() override { return valid ? arraySize : 0; }
    bool IsValid() override { return valid; }
    void SetSampler(int count, Texture* const* textures, SamplerState* const* states) override;
    void SetSampler(int count, Texture* const* textures) override;
    void SetSampler(Texture* texture, SamplerState* state) override;
    void SetSampler(Texture* texture) override;
    void SetFloat(int count, const float* v) override { Floats("SetFloat", 1, count, v); }
    void SetFloat2(int count, const float* v) override { Floats("SetFloat2", 2, count, v); }
    void SetFloat3(int count, const float* v) override { Floats("SetFloat3", 3, count, v); }
    void SetFloat4(int count, const float* v) override { Floats("SetFloat4", 4, count, v); }
    void SetInt(int count, const int32_t* v) override { Ints("SetInt", 1, count, v); }
    void SetInt2(int count, const int32_t* v) override { Ints("SetInt2", 2, count, v); }
    void SetInt3(int count, const int32_t* v) override { Ints("SetInt3", 3, count, v); }
    void SetInt4(int count, const int32_t* v) override { Ints("SetInt4", 4, count, v); }
    void SetBool(int count, const bool* v) override { Bools("SetBool", 1, count, v); }
    void SetBool2(int count, const bool* v) override { Bools("SetBool2", 2, count, v); }
    void SetBool3(int count, const bool* v) override { Bools("SetBool3", 3, count, v); }
    void SetBool4(int count, const bool* v) override { Bools("SetBool4", 4, count, v); }
    void SetMatrix2x2(int count, const float* v) override { Floats("SetMatrix2x2", 4, count, v); }
    void SetMatrix3x3(int count, const float* v) override { Floats("SetMatrix3x3", 9, count, v); }
    void SetMatrix4x4(int count, const float* v) override { Floats("SetMatrix4x4", 16, count, v); }

    // The values of the last set, as floats.
    std::vector<float> values;
    std::vector<Texture*> textures;
    std::vector<SamplerState*> samplers;
    int setCount = 0;

private:
    void Floats(const char* op, int n, int count, const float* v);
    void Ints(const char* op, int n, int count, const int32_t* v);
    void Bools(const char* op, int n, int count, const bool* v);
    void Record(const char* op);

    Halvex::Utils::String name;
    ParameterType type;
    int arraySize;
    bool valid;
    std::vector<std::string>* log;
};

class RecordingDevice : public DeviceImpl {
public:
    RecordingDevice(int width = 640, int height = 480, bool originLowerLeft = true);
    ~RecordingDevice() override;

    void Clear(int flags, float red, float green, float blue, float alpha, float depth, int stencil) override;
    void Flush() override { log.push_back("Flush"); }
    void Finish() override { log.push_back("Finish"); }
    // Nothing is drawn in memory: a black picture.
    bool ReadBackBuffer(int width, int height, unsigned char* rgba, bool bottomFirst = false) override;
    Halvex::Utils::String GetRendererName() override { return "the recording device"; }
    int GetSampleCount() override { return 0; }
    bool Present() override;
    bool IsShaderLanguageSupported(int language) override { return language == ShadingLanguageCg; }
    bool IsTextureOriginLowerLeft() override { return originLowerLeft; }
    bool HasSymmetricDepthRange() override { return originLowerLeft; }
    Surface* GetBackBuffer() override { return backBuffer; }
    VertexBuffer* CreateVertexBuffer(BufferMode mode, int size, int stride) override;
    IndexBuffer* CreateIndexBuffer(BufferMode mode, int size, IndexType type) override;
    Surface* CreateSurface(int width, int height, PixelFormat format, int multisampleCount) override;
    Texture2D* CreateTexture2D(int width, int height, PixelFormat format, bool renderable) override;
    Texture3D* CreateTexture3D(int width, int height, int depth, PixelFormat format, bool renderable) override;
    TextureCube* CreateTextureCube(int size, PixelFormat format, bool renderable) override;
    Shader* CreateShader(ShaderType type, bool precompiled, const Halvex::Utils::String& entryPoint, int reserved,
                         const Halvex::Utils::String& source) override;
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
    void SetRenderTargets(int count, Surface* const* colors, Surface* depthStencil) override;
    RenderTargetStatus GetRenderTargetStatus() override { return RenderTargetStatusComplete; }
    void Draw(int firstVertex, int vertexCount) override;
    void DrawIndexed(int firstIndex, int indexCount, int lowestVertex, int vertexRangeEnd) override;

    // Makes Present report a closed window once.
    void RequestClose() { closeRequested = true; }

    std::vector<std::string> log;
    // Off, nothing is logged (and nothing allocated for it): for tests that count allocations.
    static bool logging;
    // Objects whose destructor ran, by kind; lets tests see who deleted what.
    static std::map<std::string, int>& Deleted();

private:
    void ApplyStates();

    Surface* backBuffer;
    bool originLowerLeft;
    bool closeRequested = false;
};

// The description a recorded state object was made from.
const BlendStateDesc& DescOf(BlendState* state);
const DepthStencilStateDesc& DescOf(DepthStencilState* state);
const RasterizerStateDesc& DescOf(RasterizerState* state);
const SamplerStateDesc& DescOf(SamplerState* state);
std::vector<std::string> NamesOf(SemanticMap* map);
// The bytes written to a recorded texture level (cube: face * 16 + level).
const std::vector<unsigned char>& DataOf(Texture* texture, int level);

} // namespace Graphics
} // namespace Halvex
