// The converter's TGA reader: what a header may ask for is bounded by the
// bytes behind it, and the alpha bits the header declares decide opacity.

#include "tools/hsgconv/Textures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<size_t> largestAllocation{0};

} // namespace

// Every allocation of this program is measured, to see what a header made the reader ask for.
void* operator new(size_t size)
{
    size_t seen = largestAllocation.load();
    while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
    }
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

std::vector<unsigned char> Header(int type, int width, int height, int bits, int descriptor)
{
    return {0, 0, (unsigned char)type, 0, 0, 0, 0, 0, 0, 0, 0, 0, (unsigned char)(width & 255),
            (unsigned char)(width >> 8), (unsigned char)(height & 255), (unsigned char)(height >> 8),
            (unsigned char)bits, (unsigned char)descriptor};
}

} // namespace

TEST(Tga, RunsCannotAskForMorePixelsThanTheirBytesHold)
{
    // 16384 x 16384 pixels of 32 bits claimed over 3 MB of runs of 128: a run
    // takes five bytes, so these hold 77 million pixels, not 268.
    std::vector<unsigned char> file = Header(10, 16384, 16384, 32, 0x28);
    for (int i = 0; i < 600000; ++i) {
        file.insert(file.end(), {0xFF, 1, 2, 3, 4});
    }
    largestAllocation = 0;
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    std::string error;
    EXPECT_FALSE(Tools::DecodeTga(file, &width, &height, &rgba, &error));
    EXPECT_EQ(error, "TGA file is truncated");
    EXPECT_LT(largestAllocation.load(), size_t(16) << 20);

    // What no device takes is refused by its header.
    file = Header(2, 65535, 2, 24, 0x20);
    file.resize(file.size() + 65535 * 2 * 3);
    EXPECT_FALSE(Tools::DecodeTga(file, &width, &height, &rgba, &error));
    EXPECT_EQ(error, "TGA larger than 16384 pixels a side");

    // Runs that do hold the picture decode: 300 pixels in three runs.
    file = Header(10, 300, 1, 24, 0x20);
    file.insert(file.end(), {0xFF, 1, 2, 3, 0xFF, 1, 2, 3, 0xAB, 1, 2, 3});
    ASSERT_TRUE(Tools::DecodeTga(file, &width, &height, &rgba, &error)) << error;
    EXPECT_EQ(width, 300);
    EXPECT_EQ(rgba[299 * 4 + 2], 1);
}

TEST(Tga, TheFourthByteIsOpacityOnlyWhenTheHeaderSaysSo)
{
    const struct {
        int descriptor;
        unsigned char alpha;
    } cases[] = {{0x20, 255}, {0x28, 0x40}, {0x00, 255}, {0x08, 0x40}};
    for (const auto& c : cases) {
        std::vector<unsigned char> file = Header(2, 1, 1, 32, c.descriptor);
        file.insert(file.end(), {10, 20, 30, 0x40});
        int width, height;
        std::vector<unsigned char> rgba;
        std::string error;
        ASSERT_TRUE(Tools::DecodeTga(file, &width, &height, &rgba, &error)) << error;
        EXPECT_EQ(rgba, (std::vector<unsigned char>{30, 20, 10, c.alpha})) << "descriptor " << c.descriptor;
    }
}
