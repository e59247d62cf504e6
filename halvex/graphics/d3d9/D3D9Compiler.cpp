/*
 * Turns HLSL source into Direct3D 9 shader tokens and picks the profile names to compile for. The
 * availability test and the compile share one lazily found entry point, so a missing library shows
 * up as a null pointer, which the first reports by name and the second throws on. The profile
 * functions need no compiler: they read only the device's capabilities, and a null from them may
 * be handed to Compile, which passes an empty profile on.
 */
#include "D3D9Compiler.h"

#include "halvex/graphics/GraphicsTypes.h"
#include "halvex/utils/UtilsException.h"

#include <d3dcompiler.h>

#include <cstring>

namespace Halvex {
namespace Graphics {

namespace {

const char* const library = "d3dcompiler_47.dll";

// Loaded once; null when the library or its entry point is missing.
pD3DCompile Compiler()
{
    // The initializer runs on the first call only, so a failed load is remembered too: later calls
    // return the same null without trying again.
    static const pD3DCompile compile = [] {
        HMODULE module = LoadLibraryA(library);
        return module ? reinterpret_cast<pD3DCompile>(reinterpret_cast<void*>(GetProcAddress(module, "D3DCompile")))
                      : pD3DCompile(nullptr);
    }();
    return compile;
}

} // namespace

bool D3D9Compiler::Available(std::string* missing)
{
    if (Compiler()) {
        return true;
    }
    *missing = library;
    return false;
}

std::vector<DWORD> D3D9Compiler::Compile(const Utils::String& source, const char* entryPoint, const char* profile)
{
    const pD3DCompile compile = Compiler();
    if (!compile) {
        throw Utils::UtilsException(Utils::String("Shader compilation failed: ") + library + " could not be loaded",
                                    ErrorShaderCompileD3D9);
    }
    // Lets a shader written for both compilers tell them apart.
    const D3D_SHADER_MACRO macros[] = {{"HALVEX_HLSL", "1"}, {nullptr, nullptr}};
    ID3DBlob* code = nullptr;
    ID3DBlob* messages = nullptr;
    // With no include handler, a source that contains #include fails to compile. Row-major packing
    // fixes how matrices lie in the constant registers, so code that uploads them must use the
    // same order.
    const HRESULT result = compile(source.CStr(), SIZE_T(source.Length()), nullptr, macros, nullptr, entryPoint,
                                   profile ? profile : "", D3DCOMPILE_PACK_MATRIX_ROW_MAJOR, 0, &code, &messages);
    std::string text;
    if (messages) {
        text.assign(static_cast<const char*>(messages->GetBufferPointer()), messages->GetBufferSize());
        // The blob's size may count its terminating zero; going through c_str() cuts the text at
        // the first one.
        text = text.c_str();
        messages->Release();
    }
    // Some compilers' messages never say "error" (Wine's read "E5005: ..."):
    // a failed result is a failed compilation whatever the text.
    if (FAILED(result) || !code || text.find("error") != std::string::npos) {
        // A successful result whose text contains "error" is refused as well, so there can be code
        // to release before the throw.
        if (code) {
            code->Release();
        }
        if (text.empty()) {
            text = "Shader compilation failed";
        }
        throw Utils::UtilsException(text.c_str(), ErrorShaderCompileD3D9);
    }
    // The size is in bytes and a token is four of them: 400 bytes give 100 tokens. They are copied
    // out before the blob that owns them is released.
    std::vector<DWORD> tokens(code->GetBufferSize() / sizeof(DWORD));
    std::memcpy(tokens.data(), code->GetBufferPointer(), tokens.size() * sizeof(DWORD));
    code->Release();
    return tokens;
}

const char* D3D9VertexProfile(const D3DCAPS9& caps)
{
    // The version macro puts the major number above the minor, so versions compare as plain
    // integers. A device without vertex shaders reports 0 and falls through to null.
    const DWORD v = caps.VertexShaderVersion;
    if (v >= D3DVS_VERSION(3, 0)) {
        return "vs_3_0";
    }
    if (v >= D3DVS_VERSION(2, 0)) {
        // 2.a: dynamic flow control, predication and 13 temporaries.
        const D3DVSHADERCAPS2_0& c = caps.VS20Caps;
        const bool extended = c.DynamicFlowControlDepth > 0 && c.NumTemps >= 13 && (c.Caps & D3DVS20CAPS_PREDICATION);
        return extended ? "vs_2_a" : "vs_2_0";
    }
    return v >= D3DVS_VERSION(1, 1) ? "vs_1_1" : nullptr;
}

const char* D3D9PixelProfile(const D3DCAPS9& caps)
{
    const DWORD v = caps.PixelShaderVersion;
    if (v >= D3DPS_VERSION(3, 0)) {
        return "ps_3_0";
    }
    if (v >= D3DPS_VERSION(2, 0)) {
        const D3DPSHADERCAPS2_0& c = caps.PS20Caps;
        const DWORD a = D3DPS20CAPS_ARBITRARYSWIZZLE | D3DPS20CAPS_GRADIENTINSTRUCTIONS | D3DPS20CAPS_PREDICATION |
                        D3DPS20CAPS_NODEPENDENTREADLIMIT | D3DPS20CAPS_NOTEXINSTRUCTIONLIMIT;
        // 2.a: arbitrary swizzles, gradients, predication, no dependent-read
        // or texture-instruction limit and 22 temporaries; 2.b: 32
        // temporaries and 512 instruction slots without those limits.
        if (c.NumTemps >= 22 && (c.Caps & a) == a) {
            return "ps_2_a";
        }
        if (c.NumTemps >= 32 && c.NumInstructionSlots >= 512 && (c.Caps & D3DPS20CAPS_NOTEXINSTRUCTIONLIMIT)) {
            return "ps_2_b";
        }
        return "ps_2_0";
    }
    static const char* const older[] = {"ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4"};
    for (int minor = 4; minor >= 1; --minor) {
        // Tried from the highest down: version 1.3 fails for 4, matches 3 and returns older[2],
        // "ps_1_3".
        if (v >= D3DPS_VERSION(1, minor)) {
            return older[minor - 1];
        }
    }
    return nullptr;
}

} // namespace Graphics
} // namespace Halvex
