// Texture descriptors: the input is the name a script or a scene gives, over
// a file system of small images (a 2D mip chain and the six faces of a cube).

#include "tests/fuzz/FuzzTarget.h"
#include "tests/fuzz/Images.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string levels[3] = {Fuzz::GreyPng(4), Fuzz::GreyPng(2), Fuzz::GreyPng(1)};
    Fuzz::Environment environment;
    environment.files->files["a.png"] = levels[0];
    environment.files->files["b.png"] = levels[1];
    environment.files->files["c.png"] = levels[2];
    for (const char* face : {"px", "py", "pz", "nx", "ny", "nz"}) {
        environment.files->files[std::string("sky_") + face + ".png"] = levels[0];
        environment.files->files[std::string("sky_") + face + "1.png"] = levels[1];
    }
    const Halvex::Utils::String name = Fuzz::Bytes(data, size).c_str();
    Fuzz::Refusable([&] { environment.proxy.LoadTexture2D(name, nullptr); });
    Fuzz::Refusable([&] { environment.proxy.LoadTextureCube(name, nullptr); });
    Fuzz::Refusable([&] { environment.proxy.LoadTexture3D(name, nullptr); });
    return 0;
}
