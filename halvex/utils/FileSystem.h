#pragma once

#include "InputStream.h"
#include "String.h"

namespace Halvex {
namespace Utils {

// Turns a file name into a stream over the file's whole contents.
class FileSystem : public Object {
public:
    // A new stream owned by the caller; never null.
    virtual InputStream* Open(String name) = 0;
};

} // namespace Utils
} // namespace Halvex
