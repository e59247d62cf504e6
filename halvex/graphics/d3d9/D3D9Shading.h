#pragma once

#include "halvex/graphics/Parameter.h"
#include "halvex/graphics/Program.h"
#include "halvex/graphics/Shader.h"
#include "halvex/utils/WindowsApi.h"
#include "halvex/utils/Array.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <map>
#include <string>

namespace Halvex {
namespace Graphics {

// One stage compiled from HLSL with D3DX; owns its shader and constant table.
class D3D9Shader : public Shader {
public:
    // Throws the compiler's text (code 5) when it reports errors.
    D3D9Shader(IDirect3DDevice9* device, ShaderType type, const Utils::String& entryPoint, const Utils::String& source);
    ~D3D9Shader() override;

    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    ID3DXConstantTable* constants = nullptr;
};

class D3D9Program : public Program {
public:
    class Parameter : public Graphics::Parameter {
    public:
        Parameter(D3D9Program* program, const Utils::String& name, D3DXHANDLE vertex, D3DXHANDLE pixel);

        Utils::String GetName() override { return name; }
        ParameterType GetType() override;
        int GetArraySize() override;
        bool IsValid() override { return vertex || pixel; }
        void SetSampler(int count, Texture* const* textures, SamplerState* const* states) override;
        void SetSampler(int count, Texture* const* textures) override { SetSampler(count, textures, nullptr); }
        void SetSampler(Texture* texture, SamplerState* state) override;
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
        // Binds one texture through one stage's sampler constant.
        void Bind(ID3DXConstantTable* table, D3DXHANDLE handle, Texture* texture, SamplerState* state);

        D3DXHANDLE vertex;
        D3DXHANDLE pixel;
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

private:
    void Collect(ID3DXConstantTable* table);

    Utils::Array<Parameter*> list;
    std::map<std::string, Parameter*> byName;
};

} // namespace Graphics
} // namespace Halvex
