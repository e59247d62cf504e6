// PNG images, as bitmaps and as textures with their generated levels.

#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::LoadImage("a.png", data, size);
    return 0;
}
