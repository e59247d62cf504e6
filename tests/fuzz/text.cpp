// Plain text assets.

#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Environment environment;
    // The key must match the name loaded below, or the input bytes would never be reached.
    environment.files->files["a.txt"] = Fuzz::Bytes(data, size);
    Fuzz::Refusable([&] { environment.proxy.LoadText("a.txt", nullptr); });
    return 0;
}
