/*
 * Checks reading and seeking in a file held in memory, above all at the edges. Seek origins are 0
 * for the start, 1 for the current position and 2 for the end. A position may lie outside the
 * buffer, but a read there copies nothing and does not move it.
 */
#include "torvu/archive/MemoryFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using Torvu::MemoryFile;

namespace {

// The copy has no terminating zero, so the tests clear their output before comparing it as text.
MemoryFile* MakeFile(const char* text)
{
    int size = (int)std::strlen(text);
    char* data = new char[size];
    std::memcpy(data, text, size);
    return new MemoryFile(size, data);
}

} // namespace

TEST(MemoryFile, ReadsAndSeeks)
{
    MemoryFile* file = MakeFile("0123456789");
    char out[16] = {};
    // 10 - 4 puts the position at 6, so a request for 8 bytes gets the 4 that are left.
    file->Seek(2, -4);
    file->Read(out, 1, 8);
    EXPECT_STREQ(out, "6789");
    EXPECT_EQ(file->Tell(), 10);

    file->Seek(0, 0);
    std::memset(out, 0, sizeof out);
    file->Read(out, 2, 3);
    EXPECT_STREQ(out, "012345");
    file->Seek(1, -2);
    EXPECT_EQ(file->Tell(), 4);
    file->Seek(7, 0);  // unknown origin: no move
    EXPECT_EQ(file->Tell(), 4);
    file->Release();
}

TEST(MemoryFile, PositionsOutsideTheBufferReadNothing)
{
    MemoryFile* file = MakeFile("abc");
    char out[8] = {'x', 0};
    struct {
        int origin, offset;
    } seeks[] = {{0, -5}, {0, 3}, {0, 100}, {2, 1}};
    for (auto s : seeks) {
        file->Seek(s.origin, s.offset);
        int before = file->Tell();
        file->Read(out, 1, 4);
        EXPECT_EQ(out[0], 'x') << s.origin << " " << s.offset;
        EXPECT_EQ(file->Tell(), before);
    }
    // Offsets near the int range saturate far outside the buffer instead of wrapping into it.
    const struct {
        int origin, offset, second;
        int expected;
    } extremes[] = {{0, INT32_MAX, INT32_MAX, INT32_MAX}, {2, INT32_MAX, 1, INT32_MAX},
                    {0, INT32_MIN, -1, INT32_MIN}, {0, -1, INT32_MIN, INT32_MIN}};
    for (auto e : extremes) {
        file->Seek(e.origin, e.offset);
        file->Seek(1, e.second);
        EXPECT_EQ(file->Tell(), e.expected) << e.origin << " " << e.offset << " " << e.second;
        file->Read(out, 1, 4);
        EXPECT_EQ(out[0], 'x');
    }
    file->Seek(0, 0);
    file->Read(out, -1, 4);   // a negative size copies nothing
    // The product is 2^32, which would wrap to 0 in 32 bits and copy nothing; clamped, it still
    // yields the 3 bytes present.
    file->Read(out, 0x10000, 0x10000);  // a product beyond int is clamped, not wrapped
    EXPECT_EQ(std::memcmp(out, "abc", 3), 0);
    file->Release();

    MemoryFile* empty = new MemoryFile(0, nullptr);
    empty->Read(out, 1, 1);
    EXPECT_EQ(empty->GetSize(), 0);
    empty->Release();
}
