#pragma once

// The archive targets read a file system from a path: the input goes to one
// file of this process's own, rewritten for every input.

#include "halvex/utils/InputStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace Fuzz {

inline const std::string& ArchivePath()
{
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        return std::string(folder && *folder ? folder : "/tmp") + "/parvo-fuzz-" + std::to_string(getpid()) + ".bin";
    }();
    return path;
}

inline bool WriteArchive(const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(ArchivePath().c_str(), "wb");
    if (!f) {
        return false;
    }
    const bool written = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}

// Reads a stream to its end in small pieces, the way loaders do.
inline void Drain(Halvex::Utils::InputStream* stream)
{
    char buffer[4096];
    while (stream->Tell() < stream->GetSize()) {
        const int before = stream->Tell();
        stream->Read(buffer, 1, sizeof buffer);
        if (stream->Tell() == before) {
            break;
        }
    }
    stream->GetFailure();
}

} // namespace Fuzz
