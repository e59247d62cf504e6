#include "D3D9Shading.h"

#include "D3D9Check.h"
#include "D3D9Resources.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/UtilsException.h"

#include <cstring>
#include <vector>

namespace Halvex {
namespace Graphics {

// ---------------------------------------------------------------- shaders

D3D9Shader::D3D9Shader(IDirect3DDevice9* device, ShaderType type, const Utils::String& entryPoint,
                       const Utils::String& source)
{
    const char* profile;
    if (type == ShaderTypeVertex) {
        profile = D3DXGetVertexShaderProfile(device);
    } else if (type == ShaderTypePixel) {
        profile = D3DXGetPixelShaderProfile(device);
    } else if (type == ShaderTypeGeometry) {
        throw Exception("Geometry shaders are not supported by this device", ErrorUnsupported);
    } else {
        throw Exception("Invalid shader type", ErrorEnumOutOfRange);
    }
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* messages = nullptr;
    // Lets a shader written for both compilers tell them apart.
    const D3DXMACRO macros[] = {{"HALVEX_HLSL", "1"}, {nullptr, nullptr}};
    const HRESULT result = D3DXCompileShader(source.CStr(), UINT(source.Length()), macros, nullptr,
                                             entryPoint.CStr(), profile, D3DXSHADER_PACKMATRIX_ROWMAJOR, &code,
                                             &messages, nullptr);
    Utils::String text;
    if (messages) {
        text = Utils::String(static_cast<const char*>(messages->GetBufferPointer()),
                             int32_t(std::strlen(static_cast<const char*>(messages->GetBufferPointer()))));
        messages->Release();
    }
    // Some compilers' messages never say "error" (Wine's read "E5005: ..."):
    // a failed result is a failed compilation whatever the text.
    if (FAILED(result) || !code || std::strstr(text.CStr(), "error")) {
        if (code) {
            code->Release();
        }
        if (text.Length() == 0) {
            text = "Shader compilation failed";
        }
        throw Utils::UtilsException(text, ErrorShaderCompileD3D9);
    }
    const DWORD* function = static_cast<const DWORD*>(code->GetBufferPointer());
    try {
        if (type == ShaderTypeVertex) {
            D3D9Check(device->CreateVertexShader(function, &vertexShader), "IDirect3DDevice9::CreateVertexShader",
                      "Unable to create the shader");
        } else {
            D3D9Check(device->CreatePixelShader(function, &pixelShader), "IDirect3DDevice9::CreatePixelShader",
                      "Unable to create the shader");
        }
        D3D9Check(D3DXGetShaderConstantTable(function, &constants), "D3DXGetShaderConstantTable",
                  "Unable to create the shader");
    } catch (...) {
        code->Release();
        if (vertexShader) {
            vertexShader->Release();
        }
        if (pixelShader) {
            pixelShader->Release();
        }
        throw;
    }
    code->Release();
}

D3D9Shader::~D3D9Shader()
{
    if (vertexShader) {
        vertexShader->Release();
    }
    if (pixelShader) {
        pixelShader->Release();
    }
    if (constants) {
        constants->Release();
    }
}

// ---------------------------------------------------------------- programs

D3D9Program::D3D9Program(IDirect3DDevice9* device, D3D9Shader* vertexShader, D3D9Shader* pixelShader)
    : device(device), vertexShader(vertexShader), pixelShader(pixelShader)
{
    Collect(vertexShader->constants);
    Collect(pixelShader->constants);
}

D3D9Program::~D3D9Program()
{
    for (auto& entry : byName) {
        entry.second->Release();
    }
}

void D3D9Program::Collect(ID3DXConstantTable* table)
{
    D3DXCONSTANTTABLE_DESC desc;
    if (FAILED(table->GetDesc(&desc))) {
        return;
    }
    for (UINT i = 0; i < desc.Constants; ++i) {
        D3DXHANDLE handle = table->GetConstant(nullptr, i);
        D3DXCONSTANT_DESC constant;
        UINT count = 1;
        if (!handle || FAILED(table->GetConstantDesc(handle, &constant, &count))) {
            continue;
        }
        if (byName.find(constant.Name) == byName.end()) {
            list.Add(static_cast<Parameter*>(GetParameter(Utils::String(constant.Name))));
        }
    }
}

Graphics::Parameter* D3D9Program::GetParameter(const Utils::String& name)
{
    auto found = byName.find(name.CStr());
    if (found != byName.end()) {
        return found->second;
    }
    D3DXHANDLE vertex = vertexShader->constants->GetConstantByName(nullptr, name.CStr());
    D3DXHANDLE pixel = pixelShader->constants->GetConstantByName(nullptr, name.CStr());
    if (!vertex && !pixel) {
        // A name that is a keyword of HLSL ("texture") is declared with a
        // trailing underscore in shaders written for both compilers.
        const Utils::String declared = name + "_";
        vertex = vertexShader->constants->GetConstantByName(nullptr, declared.CStr());
        pixel = pixelShader->constants->GetConstantByName(nullptr, declared.CStr());
    }
    Parameter* parameter = new Parameter(this, name, vertex, pixel);
    byName[name.CStr()] = parameter;
    return parameter;
}

// ---------------------------------------------------------------- parameters

D3D9Program::Parameter::Parameter(D3D9Program* program, const Utils::String& name, D3DXHANDLE vertex,
                                  D3DXHANDLE pixel)
    : vertex(vertex), pixel(pixel), program(program), name(name)
{
}

namespace {

bool Describe(D3D9Program* program, D3DXHANDLE vertex, D3DXHANDLE pixel, D3DXCONSTANT_DESC* desc)
{
    UINT count = 1;
    if (pixel) {
        return SUCCEEDED(program->pixelShader->constants->GetConstantDesc(pixel, desc, &count));
    }
    if (vertex) {
        return SUCCEEDED(program->vertexShader->constants->GetConstantDesc(vertex, desc, &count));
    }
    return false;
}

} // namespace

ParameterType D3D9Program::Parameter::GetType()
{
    D3DXCONSTANT_DESC desc;
    if (!Describe(program, vertex, pixel, &desc)) {
        throw Exception("Parameter::GetType(): Parameter is invalid");
    }
    switch (desc.Type) {
    case D3DXPT_VOID: return ParameterType(0);
    case D3DXPT_SAMPLER2D: return ParameterType(22);
    case D3DXPT_SAMPLERCUBE: return ParameterType(23);
    case D3DXPT_SAMPLER3D: return ParameterType(24);
    case D3DXPT_FLOAT:
    case D3DXPT_INT:
    case D3DXPT_BOOL: break;
    default: throw Exception("Parameter::GetType(): Unsupported parameter type");
    }
    const int base = desc.Type == D3DXPT_FLOAT ? 0 : desc.Type == D3DXPT_INT ? 1 : 2;
    switch (desc.Class) {
    case D3DXPC_SCALAR: return ParameterType(1 + base);
    case D3DXPC_VECTOR:
        if (desc.Columns < 2 || desc.Columns > 4) {
            throw Exception("Parameter::GetType(): Unsupported parameter type (invalid vector size)");
        }
        return ParameterType(4 + 3 * base + int(desc.Columns) - 2);
    case D3DXPC_MATRIX_ROWS:
    case D3DXPC_MATRIX_COLUMNS:
        if (desc.Rows != desc.Columns || desc.Rows < 2 || desc.Rows > 4) {
            throw Exception("Parameter::GetType(): Unsupported parameter type (invalid matrix size)");
        }
        return ParameterType(13 + 3 * base + int(desc.Rows) - 2);
    default: throw Exception("Parameter::GetType(): Unsupported parameter type");
    }
}

int D3D9Program::Parameter::GetArraySize()
{
    D3DXCONSTANT_DESC desc;
    if (!Describe(program, vertex, pixel, &desc)) {
        throw Exception("Parameter::GetType(): Parameter is invalid");
    }
    return int(desc.Elements);
}

void D3D9Program::Parameter::Floats(int count, int n, const float* values)
{
    if (pixel) {
        program->pixelShader->constants->SetFloatArray(program->device, pixel, values, UINT(count * n));
    }
    if (vertex) {
        program->vertexShader->constants->SetFloatArray(program->device, vertex, values, UINT(count * n));
    }
}

void D3D9Program::Parameter::Ints(int count, int n, const int32_t* values)
{
    const INT* ints = reinterpret_cast<const INT*>(values);
    if (pixel) {
        program->pixelShader->constants->SetIntArray(program->device, pixel, ints, UINT(count * n));
    }
    if (vertex) {
        program->vertexShader->constants->SetIntArray(program->device, vertex, ints, UINT(count * n));
    }
}

// Booleans arrive a byte each and go to the device as 32-bit integers.
void D3D9Program::Parameter::Bools(int count, int n, const bool* values)
{
    INT ints[256 * 4];
    const int total = count * n > 256 * 4 ? 256 * 4 : count * n;
    for (int i = 0; i < total; ++i) {
        ints[i] = values[i] ? 1 : 0;
    }
    if (pixel) {
        program->pixelShader->constants->SetIntArray(program->device, pixel, ints, UINT(total));
    }
    if (vertex) {
        program->vertexShader->constants->SetIntArray(program->device, vertex, ints, UINT(total));
    }
}

void D3D9Program::Parameter::Matrices(int count, int n, const float* values)
{
    if (count > 256) {
        throw Exception("Number of matrices too large, 256 is max", ErrorInvalidState);
    }
    if (!vertex && !pixel) {
        return;
    }
    // Column-major in, row-major registers out.
    static float buffer[256 * 16];
    for (int m = 0; m < count; ++m) {
        const float* in = values + m * n * n;
        float* out = buffer + m * n * n;
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) {
                out[r * n + c] = in[c * n + r];
            }
        }
    }
    Floats(1, count * n * n, buffer);
}

void D3D9Program::Parameter::Bind(ID3DXConstantTable* table, D3DXHANDLE handle, Texture* texture, SamplerState* state)
{
    if (!handle) {
        return;
    }
    IDirect3DDevice9* device = program->device;
    // The vertex stage's samplers are numbered from 0 in its table but live
    // in stages of their own on the device.
    const UINT stage = table->GetSamplerIndex(handle) +
                       (table == program->vertexShader->constants ? D3DVERTEXTEXTURESAMPLER0 : 0);
    device->SetTexture(stage, texture ? D3DTextureOf(texture) : nullptr);
    const D3D9SamplerState* s = static_cast<const D3D9SamplerState*>(state);
    device->SetSamplerState(stage, D3DSAMP_ADDRESSU, s ? s->addressU : D3DTADDRESS_WRAP);
    device->SetSamplerState(stage, D3DSAMP_ADDRESSV, s ? s->addressV : D3DTADDRESS_WRAP);
    device->SetSamplerState(stage, D3DSAMP_ADDRESSW, s ? s->addressW : D3DTADDRESS_WRAP);
    device->SetSamplerState(stage, D3DSAMP_MAGFILTER, s ? s->magFilter : D3DTEXF_LINEAR);
    device->SetSamplerState(stage, D3DSAMP_MINFILTER, s ? s->minFilter : D3DTEXF_LINEAR);
    device->SetSamplerState(stage, D3DSAMP_MIPFILTER, s ? s->mipFilter : D3DTEXF_LINEAR);
    // The sampler's register is fixed by the compiler; D3DX refuses integer
    // writes to sampler constants, and nothing else needs writing.
}

void D3D9Program::Parameter::SetSampler(Texture* texture, SamplerState* state)
{
    if (pixel) {
        Bind(program->pixelShader->constants, pixel, texture, state);
    }
    if (vertex) {
        Bind(program->vertexShader->constants, vertex, texture, state);
    }
}

void D3D9Program::Parameter::SetSampler(int count, Texture* const* textures, SamplerState* const* states)
{
    for (int i = 0; i < count; ++i) {
        if (pixel) {
            ID3DXConstantTable* table = program->pixelShader->constants;
            Bind(table, table->GetConstantElement(pixel, UINT(i)), textures[i], states ? states[i] : nullptr);
        }
        if (vertex) {
            ID3DXConstantTable* table = program->vertexShader->constants;
            Bind(table, table->GetConstantElement(vertex, UINT(i)), textures[i], states ? states[i] : nullptr);
        }
    }
}

} // namespace Graphics
} // namespace Halvex
