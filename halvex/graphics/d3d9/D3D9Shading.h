#pragma once

#include "halvex/graphics/Parameter.h"
#include "halvex/graphics/Program.h"
#include "halvex/graphics/Shader.h"
#include "halvex/graphics/d3d9/ctab/D3D9ConstantTable.h"
#include "halvex/utils/WindowsApi.h"
#include "halvex/utils/Array.h"

#include <d3d9.h>

#include <map>
#include <string>

namespace Halvex {
namespace Graphics {

// One stage compiled from HLSL (D3D9Compiler); owns its shader and keeps its
// constant table, read from the compiled code.
class D3D9Shader : public Shader {
public:
    // Throws the compiler's text (code 5) when it reports errors.
    D3D9Shader(IDirect3DDevice9* device, ShaderType type, const Utils::String& entryPoint, const Utils::String& source);
    ~D3D9Shader() override;

    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    D3D9ConstantTable constants;
};

class D3D9Program : public Program {
public:
    // A named constant of the program: where it lies in each stage's
    // registers (null where a stage has no such name). Values go straight to
    // the device's registers when set.
    class Parameter : public Graphics::Parameter {
    public:
        Parameter(D3D9Program* program, const Utils::String& name, const D3D9Constant* vertex,
                  const D3D9Constant* pixel);

        Utils::String GetName() override { return name; }
        ParameterType GetType() override;
        int GetArraySize() override;
        bool IsValid() override { return vertex || pixel; }
        void SetSampler(int count, Texture* const* textures, SamplerState* const* states) override;
        void SetSampler(int count, Texture* const* textures) override { SetSampler(count, textures, nullptr); }
        void SetSampler(Texture* texture, SamplerState* state) override { SetSampler(1, &texture, &state); }
        void SetSampler(Texture* texture) override { SetSampler(texture, nullptr); }
        void SetFloat(int count, const float* values) override { Floats(count, 1, values); }
        void SetFloat2(int count, const float* values) override { Floats(count, 2, values); }
        void SetFloat3(int count, const float* values) override { Floats(count, 3, values); }
        void SetFloat4(int count, const float* values) override { Floats(count, 4, values); }
        void SetInt(int count, const int32_t* values) override { Ints(count, 1, values); }
        void SetInt2(int count, const int32_t* values) override { Ints(count, 2, values); }
        void SetInt3(int count, const int32_t* values) override { Ints(count, 3, values); }
        void SetInt4(int count, const int32_t* values) override { Ints(count, 4, values); }
        void SetBool(int count, const bool* values) override { Bools(count, 1, values); }
        void SetBool2(int count, const bool* values) override { Bools(count, 2, values); }
        void SetBool3(int count, const bool* values) override { Bools(count, 3, values); }
        void SetBool4(int count, const bool* values) override { Bools(count, 4, values); }
        void SetMatrix2x2(int count, const float* values) override { Matrices(count, 2, values); }
        void SetMatrix3x3(int count, const float* values) override { Matrices(count, 3, values); }
        void SetMatrix4x4(int count, const float* values) override { Matrices(count, 4, values); }

    private:
        void Floats(int count, int n, const float* values);
        void Ints(int count, int n, const int32_t* values);
        void Bools(int count, int n, const bool* values);
        void Matrices(int count, int n, const float* values);
        // Hands the registers a write made to one stage of the device.
        void Store(const D3D9RegisterWrite& write, bool vertexStage);
        // Binds one texture to a stage's sampler stage.
        void Bind(int stage, bool vertexStage, Texture* texture, SamplerState* state);

        const D3D9Constant* vertex;
        const D3D9Constant* pixel;
        D3D9Program* program;
        Utils::String name;
    };

    D3D9Program(IDirect3DDevice9* device, D3D9Shader* vertexShader, D3D9Shader* pixelShader);
    ~D3D9Program() override;

    int GetParameterCount() override { return list.Count(); }
    Graphics::Parameter* GetParameter(const Utils::String& name) override;
    Graphics::Parameter* GetParameter(int index) override { return list[index]; }

    IDirect3DDevice9* device;
    D3D9Shader* vertexShader;
    D3D9Shader* pixelShader;
    // Where a write's register values are made before they go to the device:
    // as many registers as a stage has, so that setting allocates nothing.
    float floatRegisters[256 * 4];
    int32_t intRegisters[256 * 4];

private:
    void Collect(const D3D9ConstantTable& table);

    Utils::Array<Parameter*> list;
    std::map<std::string, Parameter*> byName;
};

} // namespace Graphics
} // namespace Halvex
