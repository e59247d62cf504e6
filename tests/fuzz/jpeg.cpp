// JPEG images, as bitmaps and as textures with their generated levels.

#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Environment environment;
    environment.files->files["a.jpg"] = Fuzz::Bytes(data, size);
    Fuzz::Refusable([&] { environment.proxy.LoadBitmap2D("a.jpg", nullptr); });
    Fuzz::Refusable([&] { environment.proxy.LoadTexture2D("a.jpg", nullptr); });
    return 0;
}
