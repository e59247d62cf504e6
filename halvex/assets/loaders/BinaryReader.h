#pragma once

#include "halvex/utils/Exception.h"
#include "halvex/utils/InputStream.h"
#include "halvex/utils/String.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

// Reads a little-endian file's fields, refusing anything that runs past the
// stream's end before it is allocated or read, so a damaged file can never
// ask for more memory than it holds.
class BinaryReader {
public:
    // truncated is the message a read past the end throws.
    BinaryReader(InputStream* stream, const char* truncated) : stream(stream), truncated(truncated) {}

    void Bytes(void* out, int64_t count)
    {
        Need(count);
        stream->Read(out, 1, (int)count);
    }
    int32_t Int()
    {
        unsigned char b[4];
        Bytes(b, 4);
        return int32_t(b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24));
    }
    float Float()
    {
        const int32_t bits = Int();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    String Text()
    {
        const int32_t length = Int();
        Need(length);
        std::vector<char> bytes(length + 1);
        Bytes(bytes.data(), length);
        return String(bytes.data(), length);
    }
    // A count of records each at least minBytes long.
    int32_t Count(int minBytes)
    {
        const int32_t count = Int();
        Need(int64_t(count) * minBytes);
        return count;
    }
    void Skip(int64_t count)
    {
        Need(count);
        stream->Seek(1, (int)count);
    }
    int64_t Left() const { return int64_t(stream->GetSize()) - stream->Tell(); }
    // For a nested part that another loader reads from where this one is.
    InputStream* Stream() const { return stream; }

private:
    void Need(int64_t count) const
    {
        if (count < 0 || count > Left()) {
            throw Exception(truncated);
        }
    }

    InputStream* stream;
    const char* truncated;
};

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
