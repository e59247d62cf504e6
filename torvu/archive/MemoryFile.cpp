#include "MemoryFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Torvu {

MemoryFile::MemoryFile(int size, char* data) : size(size), position(0), data(data) {}

MemoryFile* MemoryFile::Failed(const Halvex::Utils::String& why)
{
    MemoryFile* file = new MemoryFile(0, nullptr);
    file->failure = why;
    return file;
}

MemoryFile::~MemoryFile()
{
    delete[] data;
}

void MemoryFile::Read(void* destination, int elementSize, int elementCount)
{
    // A seek may have put the position outside the buffer; nothing is read from there.
    if (position < 0 || position >= size) {
        return;
    }
    int64_t n = (int64_t)elementSize * elementCount;
    if (n > size - position) {
        n = size - position;
    }
    if (n <= 0) {
        return;
    }
    std::memcpy(destination, data + position, (size_t)n);
    position += (int)n;
}

void MemoryFile::Seek(int origin, int offset)
{
    // Sizes read from a file can be anything: add in 64 bits and saturate, so
    // a huge offset lands far outside the buffer instead of wrapping into it.
    int64_t target;
    switch (origin) {
    case 0: target = offset; break;
    case 1: target = (int64_t)position + offset; break;
    case 2: target = (int64_t)size + offset; break;
    default: return;
    }
    position = (int)std::clamp<int64_t>(target, INT32_MIN, INT32_MAX);
}

} // namespace Torvu
