// HGM meshes, loaded onto the device.

#include "tests/fuzz/FuzzTarget.h"

// Stores the input as a.hgm in a fresh environment and loads it, swallowing any error thrown.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Environment environment;
    environment.files->files["a.hgm"] = Fuzz::Bytes(data, size);
    Fuzz::Refusable([&] { environment.proxy.LoadGeometry("a.hgm", nullptr); });
    return 0;
}
