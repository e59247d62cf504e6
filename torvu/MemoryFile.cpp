#include "MemoryFile.h"

#include <cstdint>
#include <cstring>

namespace Torvu {

MemoryFile::MemoryFile(int size, char* data) : size(size), position(0), data(data) {}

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
    switch (origin) {
    case 0: position = offset; break;
    case 1: position += offset; break;
    case 2: position = size + offset; break;
    default: break;
    }
}

} // namespace Torvu
