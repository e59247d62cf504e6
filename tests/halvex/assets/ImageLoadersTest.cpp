/*
 * Encodes small PNG and JPEG pictures in memory, loads them through a Proxy as bitmaps, 2D
 * textures and cube maps, and compares pixels or complete error texts. A bitmap is offered to the
 * PNG decoder and then to the JPEG one, and a texture descriptor to the 2D loader and then to the
 * cube loader, so a failure text lists the refusals in that order. Files must be in the map before
 * they are requested. The last test loads shaders and programs and uses the device log and the
 * proxy's records to show that compiled parts and source texts are shared.
 */
#include "halvex/assets/Bitmap2D.h"
#include "halvex/assets/Proxy.h"
#include "halvex/assets/loaders/ImageLoaders.h"
#include "halvex/utils/Exception.h"
#include "tests/support/MapFileSystem.h"
#include "halvex/graphics/null/RecordingDevice.h"

#include "tests/support/Expect.h"
#include "tests/support/PngFile.h"

#include <gtest/gtest.h>

#include <png.h>
#include <cstdio>
#include <jpeglib.h>

#include <cstring>

using namespace Halvex::Utils;
using namespace Halvex::Utils::Assets;
using Halvex::Exception;

namespace {

using Testing::Png;

// A baseline JPEG in memory of one colour, with 3 components or 1 (grey).
std::string Jpeg(int width, int height, int components, unsigned char value)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it. The standard one ends the process on a fatal error, so no return codes are
    // checked below.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, the library allocates one and enlarges it as needed. The pointer and
    // size are final only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // The defaults are derived from in_color_space, so that must be set first. They also reset the
    // quality, so jpeg_set_quality has to follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(width * components, value);
    if (components == 3) {
        for (int x = 0; x < width; ++x) {
            row[3 * x + 1] = 0;  // a colour: value, 0, value
        }
    }
    // The library advances next_scanline with each row written, which ends the loop. The same row
    // is written every time, as the picture has one colour.
    while (info.next_scanline < info.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    // Destroying the compressor does not free the output buffer; it belongs to the caller, and the
    // string above already holds a copy.
    free(buffer);
    return out;
}

// Takes ints so that values up to 255 can be listed without narrowing errors, and keeps zero
// bytes, which a string made from a plain literal would stop at.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) {
        s.push_back(char(v));
    }
    return s;
}

class ImageLoadersTest : public ::testing::Test {
protected:
    ImageLoadersTest() : files(new Testing::MapFileSystem), device(new Halvex::Graphics::RecordingDevice),
                         proxy(files, device, nullptr, nullptr)
    {
    }
    ~ImageLoadersTest() override
    {
        files->Release();
        device->Release();
    }

    std::string Failure(int type, const char* name) { return Testing::LoadFailure(proxy, type, name); }

    // RGBA of pixel (x, y), y counting from the top of the picture.
    static std::vector<int> Pixel(Bitmap2D* b, int x, int y)
    {
        // Rows are stored bottom first with 4 bytes per pixel, so y is flipped. In a 2x2 picture,
        // pixel (0,0) starts at 4 * ((2 - 1 - 0) * 2 + 0) = byte 8.
        const unsigned char* p = b->GetData() + 4 * ((b->GetHeight() - 1 - y) * b->GetWidth() + x);
        return {p[0], p[1], p[2], p[3]};
    }

    Testing::MapFileSystem* files;
    Halvex::Graphics::RecordingDevice* device;
    Proxy proxy;
};

} // namespace

TEST_F(ImageLoadersTest, PngColourTypesBecomeRgba)
{
    files->files["rgb.png"] = Png(2, 2, PNG_COLOR_TYPE_RGB, 8,
                                  {Bytes({255, 0, 0, 0, 255, 0}), Bytes({0, 0, 255, 255, 255, 255})});
    // Two palette entries, red and green, followed by their alpha values: 255 for the first and 0
    // for the second.
    files->files["palette.png"] = Png(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {Bytes({0, 1})},
                                      {{255, 0, 0}, {0, 255, 0}}, {255, 0});
    // A 2-bit sample is stretched to the full 8-bit range by a factor of 85, so the sample 2 at x
    // = 2 becomes 170.
    files->files["grey2.png"] = Png(4, 1, PNG_COLOR_TYPE_GRAY, 2, {Bytes({0x1B})});  // 0, 1, 2, 3
    // Of each 16-bit sample the high byte is expected to remain: 0x1234 becomes 0x12 and 0xABCD
    // becomes 0xAB.
    files->files["deep.png"] = Png(1, 1, PNG_COLOR_TYPE_RGB, 16, {Bytes({0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF})});
    files->files["alpha.png"] = Png(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {Bytes({1, 2, 3, 4})});
    const struct {
        const char* file;
        int x, y;
        std::vector<int> rgba;
    } cases[] = {
        {"rgb.png", 0, 0, {255, 0, 0, 255}},    // the top-left pixel, in the last row of data
        {"rgb.png", 1, 1, {255, 255, 255, 255}},
        {"palette.png", 0, 0, {255, 0, 0, 255}},
        {"palette.png", 1, 0, {0, 255, 0, 0}},  // the transparent palette entry
        {"grey2.png", 2, 0, {170, 170, 170, 255}},
        {"deep.png", 0, 0, {0x12, 0xAB, 0xFF, 255}},
        {"alpha.png", 0, 0, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        Bitmap2D* b = static_cast<Bitmap2D*>(proxy.Load(AssetBitmap2D, c.file, nullptr));
        EXPECT_EQ(b->GetPixelFormat(), Halvex::Graphics::PixelFormatR8G8B8A8);
        EXPECT_EQ(Pixel(b, c.x, c.y), c.rgba) << c.file << " " << c.x << "," << c.y;
    }
    Bitmap2D* rgb = static_cast<Bitmap2D*>(proxy.Load(AssetBitmap2D, "rgb.png", nullptr));
    EXPECT_EQ(rgb->GetData()[4 * 2], 255);  // data row 1 is the top row of the picture
}

TEST_F(ImageLoadersTest, RefusalsGoToTheNextDecoderAndNameBoth)
{
    // 8-bit grey is refused, although the 2-bit grey picture in the test above is accepted.
    files->files["grey.png"] = Png(1, 1, PNG_COLOR_TYPE_GRAY, 8, {Bytes({7})});
    // Sixty bytes still hold the 8-byte signature and the 25-byte IHDR chunk, so the file is
    // recognised as a PNG and then runs out.
    files->files["cut.png"] = Png(8, 8, PNG_COLOR_TYPE_RGB, 8, std::vector<std::string>(8, std::string(24, 'x')))
                                  .substr(0, 60);
    files->files["grey.jpg"] = Jpeg(8, 8, 1, 128);
    files->files["colour.jpg"] = Jpeg(16, 8, 3, 200);
    EXPECT_EQ(Failure(AssetBitmap2D, "grey.png"), "The following asset could not be loaded: grey.png\n"
                                                  "PNGLoader: Unsupported PNG pixel format\nJPEGLoader: Not a JPG file\n");
    EXPECT_EQ(Failure(AssetBitmap2D, "cut.png"),
              "The following asset could not be loaded: cut.png\nPNGLoader: Not a PNG file (the file ends early)\n"
              "JPEGLoader: Not a JPG file\n");
    EXPECT_EQ(Failure(AssetBitmap2D, "grey.jpg"), "The following asset could not be loaded: grey.jpg\n"
                                                  "PNGLoader: Not a PNG file\nJPEGLoader: Loader behaved incorrectly\n");
    Bitmap2D* jpeg = static_cast<Bitmap2D*>(proxy.Load(AssetBitmap2D, "colour.jpg", nullptr));
    EXPECT_EQ(jpeg->GetWidth(), 16);
    std::vector<int> p = Pixel(jpeg, 3, 3);
    // JPEG is lossy and converts between colour spaces, so the colours may be off by a little.
    // Alpha is compared exactly because the format has none and the loader fills in 255.
    EXPECT_NEAR(p[0], 200, 3);
    EXPECT_NEAR(p[1], 0, 3);
    EXPECT_EQ(p[3], 255);

    // A decoder that fails leaves an open stream where it found it.
    const std::string bytes = "not a picture at all";
    char* data = new char[bytes.size()];
    std::memcpy(data, bytes.data(), bytes.size());
    Torvu::MemoryFile stream((int)bytes.size(), data);
    // Starting at 4 instead of 0 catches a decoder that rewinds to the beginning as well as one
    // that leaves the stream further on. The next decoder depends on this, since it reads from
    // wherever the stream stands.
    stream.Seek(0, 4);
    Loaders::PNGLoader png;
    Loaders::JPEGLoader jpg;
    EXPECT_THROW(png.Load(AssetBitmap2D, &stream, "x", &proxy), Exception);
    EXPECT_EQ(stream.Tell(), 4);
    EXPECT_THROW(jpg.Load(AssetBitmap2D, &stream, "x", &proxy), Exception);
    EXPECT_EQ(stream.Tell(), 4);
}

TEST_F(ImageLoadersTest, TexturesFromOneOrMoreBitmaps)
{
    // A row of 12 bytes is four RGB pixels. The fill letter differs between pictures, so the first
    // byte of a texture level tells which file it came from.
    const std::string square4 = Png(4, 4, PNG_COLOR_TYPE_RGB, 8, std::vector<std::string>(4, std::string(12, 'a')));
    const std::string square2 = Png(2, 2, PNG_COLOR_TYPE_RGB, 8, std::vector<std::string>(2, std::string(6, 'b')));
    files->files["sky.png"] = square4;
    files->files["mip1.png"] = square2;
    // These six suffixes are what the asterisk in "sea_*.png" is replaced with.
    for (const char* face : {"px", "py", "pz", "nx", "ny", "nz"}) {
        files->files[std::string("sea_") + face + ".png"] = square4;
    }
    files->files["wide.png"] = Png(4, 2, PNG_COLOR_TYPE_RGB, 8, std::vector<std::string>(2, std::string(12, 'c')));

    Halvex::Graphics::Texture2D* sky = proxy.LoadTexture2D("sky.png", nullptr);
    EXPECT_EQ(sky->GetWidth(), 4);
    // A semicolon separates mip levels, largest first: sky.png becomes level 0 and mip1.png level
    // 1, which is 2x2 pixels of 4 bytes.
    Halvex::Graphics::Texture2D* chain = proxy.LoadTexture2D("sky.png;mip1.png", nullptr);
    EXPECT_EQ(Halvex::Graphics::DataOf(chain, 1).size(), 2u * 2u * 4u);
    EXPECT_EQ(Halvex::Graphics::DataOf(chain, 0)[0], 'a');
    EXPECT_EQ(Halvex::Graphics::DataOf(chain, 1)[0], 'b');

    Halvex::Graphics::TextureCube* sea = proxy.LoadTextureCube("sea_*.png", nullptr);
    EXPECT_EQ(sea->GetSize(), 4);
    for (int face = 0; face < 6; ++face) {
        // The data index advances by 16 from one face to the next. A 4x4 face of 4-byte pixels
        // takes 64 bytes.
        EXPECT_EQ(Halvex::Graphics::DataOf(sea, face * 16).size(), 64u) << face;
    }
    // The number sign separates six faces named one by one. Nothing is compared here; the test
    // fails if the load throws.
    proxy.LoadTextureCube("sea_px.png#sea_py.png#sea_pz.png#sea_nx.png#sea_ny.png#sea_nz.png", nullptr);

    // Both loaders must refuse these. The first names five files that do not exist, yet the
    // message is about the number of faces, so the count is checked before a file is opened.
    const struct {
        const char* descriptor;
        const char* cubeMessage;
    } failures[] = {
        {"a#b#c#d#e", "Invalid number of faces specified in the descriptor. (Must be 6 faces)"},
        {"sea_*.png;plain.png", "Wildchar (*) not found in filename"},
        {"wide.png#sky.png#sky.png#sky.png#sky.png#sky.png",
         "Invalid resolutions in bitmap: wide.png (Width and height must be equal)"},
        {"sky.png#mip1.png#sky.png#sky.png#sky.png#sky.png",
         "Invalid resolutions in bitmap: mip1.png (All bitmaps must have equal resolutions)"},
    };
    for (const auto& f : failures) {
        EXPECT_EQ(Failure(AssetTexture, f.descriptor), std::string("The following asset could not be loaded: ") +
                                                            f.descriptor + "\nTexture2DLoader: Invalid descriptor\n" +
                                                            "TextureCubeLoader: " + f.cubeMessage + "\n")
            << f.descriptor;
    }
    // A mip level whose bitmap is not that level's size would be read past its end.
    files->files["big.png"] = Png(8, 8, PNG_COLOR_TYPE_RGB, 8, std::vector<std::string>(8, std::string(24, 'd')));
    files->files["tiny.png"] = Png(1, 1, PNG_COLOR_TYPE_RGB, 8, std::vector<std::string>(1, std::string(3, 'e')));
    // Level 1 has the wrong size in each chain: 1x1 and then 2x2 where 8x8 calls for 4x4, and 4x4
    // where 4x4 calls for 2x2.
    for (const char* chain : {"big.png;tiny.png", "big.png;mip1.png;mip1.png", "sky.png;sky.png"}) {
        const std::string failure = Failure(AssetTexture, chain);
        EXPECT_NE(failure.find("Texture2DLoader: Invalid resolutions in bitmap: "), std::string::npos) << failure;
        EXPECT_NE(failure.find(" must be "), std::string::npos) << failure;
    }
    EXPECT_NE(Failure(AssetTexture, "big.png;tiny.png").find("tiny.png (mip level 1 must be 4x4 in the format of level 0)"),
              std::string::npos);
    // A correct chain for contrast, halving from 8 to 4 to 2, so level 2 holds 2x2 pixels.
    EXPECT_EQ(Halvex::Graphics::DataOf(proxy.LoadTexture2D("big.png;sky.png;mip1.png", nullptr), 2).size(), 2u * 2u * 4u);

    // The inner bitmap failure is embedded whole in the 2D loader's line. It already ends in a
    // newline and the outer text adds another, which gives the blank line.
    EXPECT_EQ(Failure(AssetTexture, "missing.png"),
              "The following asset could not be loaded: missing.png\n"
              "Texture2DLoader: The following asset could not be loaded: missing.png\n"
              "PNGLoader: Not a PNG file\nJPEGLoader: Not a JPG file\n\n"
              "TextureCubeLoader: Wildchar (*) not found in filename\n");
}

TEST_F(ImageLoadersTest, ShadersAndProgramsShareTheirParts)
{
    files->files["Shaders/Blit.cg"] = "uniform float4x4 WorldViewProjection; // both entries";
    files->files["a.cg"] = "uniform float a;";
    device->log.clear();
    Halvex::Graphics::Program* blit = proxy.LoadProgram("Shaders/Blit.cg", nullptr);
    // The same descriptor must return the same object, not an equal copy.
    EXPECT_EQ(proxy.LoadProgram("Shaders/Blit.cg", nullptr), blit);
    // The first part supplies the vertex shader and the second the pixel shader. The vertex shader
    // of Blit.cg is already loaded, so this adds a single compile, for custom.
    proxy.LoadProgram("Shaders/Blit.cg;a.cg:custom", nullptr);
    proxy.LoadPixelShader("a.cg:", nullptr);
    // The text between the first and second colon is the entry name; what follows the second colon
    // does not reach the compile call.
    proxy.LoadVertexShader("a.cg:first:second", nullptr);
    std::vector<std::string> compiled;
    for (const std::string& line : device->log) {
        // rfind with position 0 can match only at the start, so this is a prefix test that skips
        // the other calls in the log.
        if (line.rfind("CreateShader", 0) == 0) {
            compiled.push_back(line);
        }
    }
    EXPECT_EQ(compiled, (std::vector<std::string>{"CreateShader vsMain", "CreateShader psMain", "CreateShader custom",
                                                  "CreateShader ", "CreateShader first"}));
    EXPECT_EQ(blit->GetParameter("WorldViewProjection")->IsValid(), true);
    // One text asset for the file, whatever entries were asked of it.
    int texts = 0;
    // Two source files were used under several descriptors, so two text records are expected.
    for (int i = 0; i < proxy.GetRecordCount(); ++i) {
        texts += proxy.GetRecord(i)->type == AssetText;
    }
    EXPECT_EQ(texts, 2);

    EXPECT_EQ(Failure(AssetProgram, "a.cg;a.cg;a.cg"),
              "The following asset could not be loaded: a.cg;a.cg;a.cg\n"
              "ProgramLoader: The following asset could not be loaded: a.cg\n\n");
}
