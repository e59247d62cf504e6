// The XML element tree every script, spline file and description is read into.

#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Environment environment;
    environment.files->files["a.xml"] = Fuzz::Bytes(data, size);
    Fuzz::Refusable([&] { environment.proxy.LoadXml("a.xml", nullptr); });
    return 0;
}
