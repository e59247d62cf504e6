// The data archive: a RAR 2.0 archive read entry by entry, a plain entry and
// one under the archive's password, as the show opens them.

#include "tests/fuzz/Archive.h"
#include "torvu/archive/RarArchive.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!Fuzz::WriteArchive(data, size)) {
        std::abort();
    }
    for (const char* password : {"", "fuzz"}) {
        Torvu::RarArchive archive(Fuzz::ArchivePath().c_str(), password);
        for (const char* name : {"plain.txt", "secret.txt", "demo.xml", "Shaders/a.cg"}) {
            Halvex::Utils::InputStream* stream = archive.Open(name);
            Fuzz::Drain(stream);
            stream->Release();
        }
    }
    return 0;
}
