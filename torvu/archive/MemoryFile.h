#pragma once

#include "halvex/utils/InputStream.h"

namespace Torvu {

// A stream over a whole file held in memory; the only stream kind there is.
// Owns its buffer (allocated with new[]), which the destructor frees.
class MemoryFile : public Halvex::Utils::InputStream {
public:
    MemoryFile(int size, char* data);
    ~MemoryFile() override;
    // An empty stream standing for a file that could not be had, and why.
    static MemoryFile* Failed(const Halvex::Utils::String& why);

    void Read(void* destination, int elementSize, int elementCount) override;
    void Seek(int origin, int offset) override;
    int Tell() override { return position; }
    int GetSize() override { return size; }
    Halvex::Utils::String GetFailure() const override { return failure; }
    // The whole file, for readers that can take it as it lies.
    const char* GetData() const { return data; }

private:
    int size;
    int position;
    char* data;
    Halvex::Utils::String failure;
};

} // namespace Torvu
