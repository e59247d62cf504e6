#pragma once

#include "halvex/utils/String.h"
#include "halvex/utils/WindowsApi.h"

#include <d3d9.h>

#include <string>
#include <vector>

namespace Halvex {
namespace Graphics {

// HLSL compiled to shader model 3 code by Windows' own compiler,
// d3dcompiler_47.dll (part of Windows since 8.1), loaded when first asked
// for, as D3DX compiled it: HALVEX_HLSL defined, matrices packed by rows.
// Process-wide; the library stays loaded until the process ends.
class D3D9Compiler {
public:
    // Whether the compiler can be loaded; the message names what is missing.
    static bool Available(std::string* missing);
    // The program's tokens. Throws UtilsException with the compiler's text
    // (code 5, ErrorShaderCompileD3D9) when it fails or reports an error.
    static std::vector<DWORD> Compile(const Utils::String& source, const char* entryPoint, const char* profile);
};

// The highest profile a device runs, from its capabilities, as D3DX named
// it: "vs_3_0", "vs_2_a", "vs_2_0", "vs_1_1"; "ps_3_0", "ps_2_b", "ps_2_a",
// "ps_2_0", "ps_1_4" to "ps_1_1". Null for a device without shaders.
const char* D3D9VertexProfile(const D3DCAPS9& caps);
const char* D3D9PixelProfile(const D3DCAPS9& caps);

} // namespace Graphics
} // namespace Halvex
