// Shader and program descriptors: the input is the name, over a file system
// of three small shaders.

#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Environment environment;
    environment.files->files["a.cg"] = "uniform float4x4 WorldViewProjection;\nuniform float Time;\n";
    environment.files->files["b.cg"] = "uniform sampler2D Tex;\nuniform float4 Color;\n";
    environment.files->files["c.cg"] = "uniform float3 Points[8];\n";
    const Halvex::Utils::String name = Fuzz::Bytes(data, size).c_str();
    Fuzz::Refusable([&] { environment.proxy.LoadVertexShader(name, nullptr); });
    Fuzz::Refusable([&] { environment.proxy.LoadPixelShader(name, nullptr); });
    Fuzz::Refusable([&] { environment.proxy.LoadProgram(name, nullptr); });
    return 0;
}
