#include "torvu/archive/MemoryFile.h"
#include "halvex/assets/Bitmap2D.h"
#include "halvex/assets/loaders/ImageLoaders.h"
#include "halvex/utils/Exception.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

using namespace Halvex::Utils::Assets;

namespace {

struct Decoded {
    bool ok = false;
    std::string message;
    int width = 0, height = 0;
    std::vector<unsigned char> rgbaTopFirst;
};

Decoded DecodeOurs(const TestFiles::Bytes& bytes)
{
    Decoded d;
    char* data = new char[bytes.size() + 1];
    std::memcpy(data, bytes.data(), bytes.size());
    Torvu::MemoryFile stream((int)bytes.size(), data);
    Loaders::PNGLoader loader;
    try {
        std::unique_ptr<Bitmap2D, void (*)(Bitmap2D*)> bitmap(
            static_cast<Bitmap2D*>(loader.Load(AssetBitmap2D, &stream, "image", nullptr)),
            [](Bitmap2D* b) { b->Release(); });
        d.ok = true;
        d.width = bitmap->GetWidth();
        d.height = bitmap->GetHeight();
        const size_t row = size_t(d.width) * 4;
        for (int y = d.height - 1; y >= 0; --y) {
            d.rgbaTopFirst.insert(d.rgbaTopFirst.end(), bitmap->GetData() + y * row, bitmap->GetData() + (y + 1) * row);
        }
    } catch (const Halvex::Exception& e) {
        d.message = e.GetMessage();
    }
    return d;
}

// The loader's two refusals; a damaged file's message goes on with the decoder's reason.
bool IsRefusal(const std::string& message)
{
    return message.rfind("Not a PNG file", 0) == 0 || message == "Unsupported PNG pixel format";
}

#ifndef PARVO_ROBUSTNESS_ONLY
std::vector<unsigned char> Run(const std::string& command)
{
    std::vector<unsigned char> out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return out;
    }
    unsigned char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        out.insert(out.end(), buffer, buffer + n);
    }
    pclose(pipe);
    return out;
}

// Two other decoders on the same file, as 8-bit RGBA, top row first: the
// colours from ffmpeg's own PNG decoder (not libpng), which like ours leaves
// gamma chunks alone; the alpha from ImageMagick, as ffmpeg drops the
// transparent colour of low-bit grey images. Where ffmpeg refuses a file,
// ImageMagick gives everything.
std::vector<unsigned char> DecodeReference(const std::string& path)
{
    std::vector<unsigned char> rgba =
        Run("ffmpeg -v quiet -i '" + path + "' -f rawvideo -pix_fmt rgba - 2>/dev/null");
    if (rgba.empty()) {
        return Run("convert 'png:" + path + "' -depth 8 rgba:- 2>/dev/null");
    }
    const std::vector<unsigned char> alpha = Run("convert 'png:" + path + "' -alpha extract -depth 8 gray:- 2>/dev/null");
    if (alpha.size() * 4 == rgba.size()) {
        for (size_t i = 0; i < alpha.size(); ++i) {
            rgba[4 * i + 3] = alpha[i];
        }
    }
    return rgba;
}

// The colour type and depth from the header: grey images of 8 bits or more are the ones refused.
bool IsDeepGrey(const TestFiles::Bytes& b)
{
    if (b.size() < 26) {
        return false;
    }
    const int depth = b[24], type = b[25];
    return (type == 0 && depth >= 8) || type == 4;
}
#endif

} // namespace

#ifndef PARVO_ROBUSTNESS_ONLY
// Every image of the suites either decodes to the other decoders' pixels (within one
// step: 16-bit samples are cut, not rounded) or is refused with one of the
// two messages; damaged images may not crash the decoder.
TEST(PngConformance, EveryImageDecodesAsAnotherDecoderDoesOrIsRefused)
{
    int decoded = 0, refusedGrey = 0, refusedBroken = 0;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PARVO_PNG_DATA)) {
        if (entry.path().extension() == ".png") {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 150u);
    for (const std::string& path : files) {
        const TestFiles::Bytes bytes = TestFiles::Read(path);
        const Decoded ours = DecodeOurs(bytes);
        if (!ours.ok) {
            if (ours.message == "Unsupported PNG pixel format") {
                EXPECT_TRUE(IsDeepGrey(bytes)) << path;
                ++refusedGrey;
            } else {
                EXPECT_EQ(ours.message.rfind("Not a PNG file", 0), 0u) << path << ": " << ours.message;
                ++refusedBroken;
            }
            continue;
        }
        ++decoded;
        const std::vector<unsigned char> reference = DecodeReference(path);
        ASSERT_EQ(reference.size(), ours.rgbaTopFirst.size()) << path;
        int worst = 0;
        for (size_t i = 0; i < reference.size(); ++i) {
            worst = std::max(worst, std::abs(int(reference[i]) - int(ours.rgbaTopFirst[i])));
        }
        EXPECT_LE(worst, 1) << path;
    }
    std::printf("%d decoded like the others, %d deep grey refused, %d damaged refused\n", decoded, refusedGrey,
                refusedBroken);
}

#endif

TEST(PngRobustness, EveryFileDecodesOrIsRefusedWithTheMessages)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PARVO_PNG_DATA)) {
        if (entry.path().extension() == ".png") {
            Decoded d = DecodeOurs(TestFiles::Read(entry.path().string()));
            EXPECT_TRUE(d.ok || IsRefusal(d.message)) << entry.path() << ": " << d.message;
        }
    }
}

TEST(PngRobustness, DamageIsNamedAfterTheLoadersOwnWords)
{
    const TestFiles::Bytes bytes = TestFiles::Read(std::string(PARVO_PNG_DATA) + "/pngsuite/basn2c08.png");
    TestFiles::Bytes badCrc = bytes;
    badCrc[8 + 8 + 13] ^= 1;  // the header chunk's CRC
    const TestFiles::Bytes noSignature(bytes.begin() + 1, bytes.end());
    const struct {
        TestFiles::Bytes file;
        const char* message;
    } cases[] = {
        {TestFiles::Bytes(bytes.begin(), bytes.begin() + 100), "Not a PNG file (the file ends early)"},
        {badCrc, "Not a PNG file (IHDR: CRC error)"},
        {noSignature, "Not a PNG file"},
        {TestFiles::Bytes(), "Not a PNG file"},  // no file: the file system gives the reason
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeOurs(c.file).message, c.message);
    }
}

TEST(PngRobustness, TruncatedAndFlippedCopiesNeverCrash)
{
    for (const char* name : {"basn3p08.png", "basn6a16.png", "ibasn2c08.png", "ftbwn0g16.png"}) {
        const TestFiles::Bytes bytes = TestFiles::Read(std::string(PARVO_PNG_DATA) + "/pngsuite/" + name);
        for (size_t length = 0; length < bytes.size(); length += 7) {
            DecodeOurs(TestFiles::Bytes(bytes.begin(), bytes.begin() + length));
        }
        for (size_t at = 8; at < bytes.size(); at += 3) {
            TestFiles::Bytes flipped = bytes;
            flipped[at] ^= 0x5A;
            Decoded d = DecodeOurs(flipped);
            EXPECT_TRUE(d.ok || IsRefusal(d.message)) << d.message;
        }
    }
}
