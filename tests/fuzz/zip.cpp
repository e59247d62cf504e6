// ZIP archives, entry by entry.

#include "tests/fuzz/Archive.h"
#include "torvu/archive/ZipArchive.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!Fuzz::WriteArchive(data, size)) {
        std::abort();
    }
    // The catch takes whatever the constructor, Open or Drain throws, so a throw on one name also
    // ends the loop and the names after it are not opened.
    try {
        Torvu::ZipArchive archive(Fuzz::ArchivePath().c_str());
        for (const char* name : {"plain.txt", "demo.xml", "Shaders/a.cg", "missing"}) {
            Halvex::Utils::InputStream* stream = archive.Open(name);
            Fuzz::Drain(stream);
            stream->Release();
        }
    } catch (...) {
    }
    return 0;
}
