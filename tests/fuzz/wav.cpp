// WAV files.

#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Environment environment;
    // The input is served under the same name that the load below asks for.
    environment.files->files["a.wav"] = Fuzz::Bytes(data, size);
    Fuzz::Refusable([&] { environment.proxy.LoadWaveData("a.wav", nullptr); });
    return 0;
}
