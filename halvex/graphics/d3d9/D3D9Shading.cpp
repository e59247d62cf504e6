// Direct3D 9 shaders, programs and parameters, in sections: shaders,
// programs, parameters (types, values, samplers).

#include "D3D9Shading.h"

#include "D3D9Check.h"
#include "D3D9Compiler.h"
#include "D3D9Resources.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/UtilsException.h"

#include <algorithm>
#include <vector>

namespace Halvex {
namespace Graphics {

// ---------------------------------------------------------------- shaders

D3D9Shader::D3D9Shader(IDirect3DDevice9* device, ShaderType type, const Utils::String& entryPoint,
                       const Utils::String& source)
{
    // Other stages are turned away before the device or the compiler is used. A geometry shader
    // gets ErrorUnsupported because it is a known type, while a value outside the enum gets
    // ErrorEnumOutOfRange.
    if (type != ShaderTypeVertex && type != ShaderTypePixel) {
        if (type == ShaderTypeGeometry) {
            throw Exception("Geometry shaders are not supported by this device", ErrorUnsupported);
        }
        throw Exception("Invalid shader type", ErrorEnumOutOfRange);
    }
    // The highest profile the device runs, as D3DX chose it.
    D3DCAPS9 caps = {};
    device->GetDeviceCaps(&caps);
    const char* profile = type == ShaderTypeVertex ? D3D9VertexProfile(caps) : D3D9PixelProfile(caps);
    const std::vector<DWORD> code = D3D9Compiler::Compile(source, entryPoint.CStr(), profile);
    // Read takes a size in bytes, so 100 tokens are passed as 400. Compiling and reading both come
    // before the shader is created because either can throw: a constructor that throws does not
    // run its destructor, so a shader made earlier would not be released.
    constants = D3D9ConstantTable::Read(code.data(), code.size() * sizeof(DWORD));
    if (type == ShaderTypeVertex) {
        D3D9Check(device->CreateVertexShader(code.data(), &vertexShader), "IDirect3DDevice9::CreateVertexShader",
                  "Unable to create the shader");
    } else {
        D3D9Check(device->CreatePixelShader(code.data(), &pixelShader), "IDirect3DDevice9::CreatePixelShader",
                  "Unable to create the shader");
    }
}

D3D9Shader::~D3D9Shader()
{
    // The constructor fills one of the two pointers, by stage, and the other keeps its null
    // initializer, hence both tests.
    if (vertexShader) {
        vertexShader->Release();
    }
    if (pixelShader) {
        pixelShader->Release();
    }
}

// ---------------------------------------------------------------- programs

D3D9Program::D3D9Program(IDirect3DDevice9* device, D3D9Shader* vertexShader, D3D9Shader* pixelShader)
    : device(device), vertexShader(vertexShader), pixelShader(pixelShader)
{
    // Vertex constants come first, then the pixel constants whose names are new, and this order is
    // what GetParameter(int) indexes. Both shaders must be non-null and must outlive the program,
    // since parameters point into their constant tables.
    Collect(vertexShader->constants);
    Collect(pixelShader->constants);
}

D3D9Program::~D3D9Program()
{
    // Release goes through the map and not through list: a name looked up later that neither table
    // holds is in the map alone.
    for (auto& entry : byName) {
        entry.second->Release();
    }
}

void D3D9Program::Collect(const D3D9ConstantTable& table)
{
    for (const D3D9Constant& constant : table.Constants()) {
        // A name used by both stages is listed once. GetParameter searches both tables, so the
        // parameter made for the vertex constant already covers the pixel one.
        if (byName.find(constant.name) == byName.end()) {
            list.Add(static_cast<Parameter*>(GetParameter(Utils::String(constant.name.c_str()))));
        }
    }
}

// Creates a parameter on the first request for a name and returns the same pointer afterwards. An
// unknown name also gets one, with both constants null: IsValid() is then false and its setters
// write nothing, but it is not added to list, so the parameter count stays the same.
Graphics::Parameter* D3D9Program::GetParameter(const Utils::String& name)
{
    auto found = byName.find(name.CStr());
    if (found != byName.end()) {
        return found->second;
    }
    const D3D9Constant* vertex = vertexShader->constants.Find(name.CStr());
    const D3D9Constant* pixel = pixelShader->constants.Find(name.CStr());
    if (!vertex && !pixel) {
        // A name that is a keyword of HLSL ("texture") is declared with a
        // trailing underscore in shaders written for both compilers.
        const std::string declared = std::string(name.CStr()) + "_";
        // Tried when neither stage has the plain name, so "texture" can find "texture_". The
        // parameter keeps the name that was asked for, and "texture_" itself, listed by Collect,
        // is a separate parameter on the same constants.
        vertex = vertexShader->constants.Find(declared);
        pixel = pixelShader->constants.Find(declared);
    }
    Parameter* parameter = new Parameter(this, name, vertex, pixel);
    byName[name.CStr()] = parameter;
    return parameter;
}

// ---------------------------------------------------------------- parameters

D3D9Program::Parameter::Parameter(D3D9Program* program, const Utils::String& name, const D3D9Constant* vertex,
                                  const D3D9Constant* pixel)
    : vertex(vertex), pixel(pixel), program(program), name(name)
{
}

ParameterType D3D9Program::Parameter::GetType()
{
    // Where both stages have the name, the pixel stage's declaration decides the type.
    const D3D9Constant* c = pixel ? pixel : vertex;
    if (!c) {
        throw Exception("Parameter::GetType(): Parameter is invalid");
    }
    switch (c->type) {
    case D3D9TypeVoid: return ParameterType(0);
    case D3D9TypeSampler2D: return ParameterTypeSampler2D;
    case D3D9TypeSamplerCube: return ParameterTypeSamplerCube;
    case D3D9TypeSampler3D: return ParameterTypeSampler3D;
    case D3D9TypeFloat:
    case D3D9TypeInt:
    case D3D9TypeBool: break;
    default: throw Exception("Parameter::GetType(): Unsupported parameter type");
    }
    // The results below are computed, so they depend on the order of ParameterType: scalars at 1
    // to 3, vectors from 4, matrices from 13, with float before int before bool. Reordering that
    // enum breaks this arithmetic.
    const int base = c->type == D3D9TypeFloat ? 0 : c->type == D3D9TypeInt ? 1 : 2;
    switch (c->constantClass) {
    case D3D9ClassScalar: return ParameterType(1 + base);
    case D3D9ClassVector:
        if (c->columns < 2 || c->columns > 4) {
            throw Exception("Parameter::GetType(): Unsupported parameter type (invalid vector size)");
        }
        // Three sizes for each base type: float3 gives 4 + 0 + 3 - 2 = 5, and bool4 gives 4 + 6 +
        // 4 - 2 = 12.
        return ParameterType(4 + 3 * base + c->columns - 2);
    case D3D9ClassMatrixRows:
    case D3D9ClassMatrixColumns:
        if (c->rows != c->columns || c->rows < 2 || c->rows > 4) {
            throw Exception("Parameter::GetType(): Unsupported parameter type (invalid matrix size)");
        }
        // Square matrices continue after the vectors: float4x4 gives 13 + 0 + 4 - 2 = 15.
        return ParameterType(13 + 3 * base + c->rows - 2);
    default: throw Exception("Parameter::GetType(): Unsupported parameter type");
    }
}

int D3D9Program::Parameter::GetArraySize()
{
    const D3D9Constant* c = pixel ? pixel : vertex;
    if (!c) {
        throw Exception("Parameter::GetType(): Parameter is invalid");
    }
    // ReadTable raises an element count of 0 to 1, so a constant that is not an array reports 1.
    return c->elements;
}

void D3D9Program::Parameter::Store(const D3D9RegisterWrite& write, bool vertexStage)
{
    if (write.count == 0) {
        return;
    }
    IDirect3DDevice9* device = program->device;
    // The scratch registers are filled from their start whatever the destination. With first 10
    // and count 2, the floats f[0] to f[7] go to device registers 10 and 11.
    const UINT first = UINT(write.first), count = UINT(write.count);
    const float* f = program->floatRegisters;
    const int* i = reinterpret_cast<const int*>(program->intRegisters);
    switch (write.registerSet) {
    case D3D9RegisterFloat4:
        vertexStage ? device->SetVertexShaderConstantF(first, f, count) : device->SetPixelShaderConstantF(first, f, count);
        break;
    case D3D9RegisterInt4:
        vertexStage ? device->SetVertexShaderConstantI(first, i, count) : device->SetPixelShaderConstantI(first, i, count);
        break;
    // Flags take one integer a register, where the float and integer sets take four, so count here
    // is a number of flags.
    case D3D9RegisterBool:
        vertexStage ? device->SetVertexShaderConstantB(first, i, count) : device->SetPixelShaderConstantB(first, i, count);
        break;
    }
}

// The pixel stage first, then the vertex stage, each where it has the name.
void D3D9Program::Parameter::Floats(int count, int n, const float* values)
{
    // Both stages build their values in the same scratch arrays, so the pixel write must reach the
    // device before the vertex write is made. SetFloat3 with count 2 passes 6 values, which fill
    // x, y and z of two registers when the constant is an array of float3; each w is cleared to
    // zero.
    if (pixel) {
        Store(D3D9ConstantTable::Floats(*pixel, values, count * n, program->floatRegisters, program->intRegisters),
              false);
    }
    if (vertex) {
        Store(D3D9ConstantTable::Floats(*vertex, values, count * n, program->floatRegisters, program->intRegisters),
              true);
    }
}

void D3D9Program::Parameter::Ints(int count, int n, const int32_t* values)
{
    // The constant's register set decides the conversion, not the setter: an integer 3 set on a
    // constant kept in float registers is stored as 3.0.
    if (pixel) {
        Store(D3D9ConstantTable::Ints(*pixel, values, count * n, program->floatRegisters, program->intRegisters), false);
    }
    if (vertex) {
        Store(D3D9ConstantTable::Ints(*vertex, values, count * n, program->floatRegisters, program->intRegisters), true);
    }
}

// Flags arrive a byte each and are written as integers.
void D3D9Program::Parameter::Bools(int count, int n, const bool* values)
{
    int32_t ints[256 * 4];
    // Values beyond the 1024 that ints can hold are dropped without an error.
    const int total = std::min(count * n, 256 * 4);
    for (int i = 0; i < total; ++i) {
        ints[i] = values[i] ? 1 : 0;
    }
    Ints(1, total, ints);
}

void D3D9Program::Parameter::Matrices(int count, int n, const float* values)
{
    // The limit is what buffer holds at the largest size, 256 matrices of 16 floats. It is tested
    // first, so it throws even for a parameter that is not valid.
    if (count > 256) {
        throw Exception("Number of matrices too large, 256 is max", ErrorInvalidState);
    }
    if (!vertex && !pixel) {
        return;
    }
    // Column-major in, row by row out.
    static float buffer[256 * 16];
    // Place numbers a matrix's values row by row, so the input is transposed to match. For n = 2
    // the input 1, 2, 3, 4 has columns (1, 2) and (3, 4) and becomes 1, 3, 2, 4. Place then lays
    // these out by row or by column as the constant's class requires.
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

void D3D9Program::Parameter::Bind(int stage, bool vertexStage, Texture* texture, SamplerState* state)
{
    IDirect3DDevice9* device = program->device;
    // The vertex stage's samplers are numbered from 0 in its table but live
    // in stages of their own on the device.
    const DWORD s = DWORD(stage) + (vertexStage ? D3DVERTEXTEXTURESAMPLER0 : 0);
    device->SetTexture(s, texture ? D3DTextureOf(texture) : nullptr);
    // The cast is unchecked: state must be null or a D3D9SamplerState.
    const D3D9SamplerState* sampling = static_cast<const D3D9SamplerState*>(state);
    // The device keeps sampler states between binds, so all six are written each time; otherwise a
    // null state would inherit the settings of the texture bound here before.
    device->SetSamplerState(s, D3DSAMP_ADDRESSU, sampling ? sampling->addressU : D3DTADDRESS_WRAP);
    device->SetSamplerState(s, D3DSAMP_ADDRESSV, sampling ? sampling->addressV : D3DTADDRESS_WRAP);
    device->SetSamplerState(s, D3DSAMP_ADDRESSW, sampling ? sampling->addressW : D3DTADDRESS_WRAP);
    device->SetSamplerState(s, D3DSAMP_MAGFILTER, sampling ? sampling->magFilter : D3DTEXF_LINEAR);
    device->SetSamplerState(s, D3DSAMP_MINFILTER, sampling ? sampling->minFilter : D3DTEXF_LINEAR);
    device->SetSamplerState(s, D3DSAMP_MIPFILTER, sampling ? sampling->mipFilter : D3DTEXF_LINEAR);
    // The sampler's register is fixed by the compiler: its stage is the
    // register, and nothing else needs writing.
}

void D3D9Program::Parameter::SetSampler(int count, Texture* const* textures, SamplerState* const* states)
{
    // Element i of a sampler array is the register after element i - 1's.
    const struct {
        const D3D9Constant* constant;
        bool vertexStage;
    } stages[] = {{pixel, false}, {vertex, true}};
    for (const auto& s : stages) {
        // Setting a sampler on a constant of another register set does nothing in that stage.
        if (!s.constant || s.constant->registerSet != D3D9RegisterSampler) {
            continue;
        }
        // Extra textures are ignored: with count 4 and two registers starting at 3, stages 3 and 4
        // are bound. A null states array gives every element the default sampling.
        const int bound = std::min(count, s.constant->registerCount);
        for (int i = 0; i < bound; ++i) {
            Bind(s.constant->registerIndex + i, s.vertexStage, textures[i], states ? states[i] : nullptr);
        }
    }
}

} // namespace Graphics
} // namespace Halvex
