#pragma once

#include "Object.h"
#include "String.h"

namespace Halvex {
namespace Utils {

// A readable, seekable sequence of bytes. Created by a FileSystem with a
// count of 1 and released by the caller when done.
class InputStream : public Object {
public:
    // Copies up to elementSize * elementCount bytes and advances by what was copied.
    virtual void Read(void* destination, int elementSize, int elementCount) = 0;
    // origin 0: from the start, 1: from the position, 2: from the end; others do nothing.
    virtual void Seek(int origin, int offset) = 0;
    virtual int Tell() = 0;
    virtual int GetSize() = 0;
    // Why the file system handed out an empty stream: the file is missing,
    // unreadable, damaged or itself empty. Empty when the stream holds the
    // file's bytes.
    virtual String GetFailure() const { return String(); }
};

} // namespace Utils
} // namespace Halvex
