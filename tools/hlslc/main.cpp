// hlslc: compiles one entry point of a shader file to shader model 3 code as
// the Direct3D 9 backend does (d3dcompiler_47.dll, HALVEX_HLSL defined,
// matrices packed by rows) and writes the program's tokens to a file: the
// constant table tests' fixtures are made with it (tests/data/ctab/make.sh).

#include "halvex/graphics/d3d9/D3D9Compiler.h"
#include "halvex/utils/Exception.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: hlslc SOURCE ENTRY PROFILE OUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "hlslc: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        const std::vector<DWORD> code =
            Halvex::Graphics::D3D9Compiler::Compile(source.c_str(), argv[2], argv[3]);
        std::ofstream out(argv[4], std::ios::binary);
        out.write(reinterpret_cast<const char*>(code.data()), std::streamsize(code.size() * sizeof(DWORD)));
        if (!out.flush()) {
            std::fprintf(stderr, "hlslc: cannot write %s\n", argv[4]);
            return 1;
        }
    } catch (const Halvex::Exception& e) {
        std::fprintf(stderr, "hlslc: %s\n", e.GetMessage());
        return 1;
    }
    return 0;
}
