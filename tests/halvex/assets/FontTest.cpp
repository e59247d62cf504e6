#include "halvex/assets/Font.h"
#include "halvex/assets/Proxy.h"
#include "halvex/utils/Exception.h"
#include "tests/TestFiles.h"
#include "tests/support/MapFileSystem.h"
#include "halvex/graphics/null/RecordingDevice.h"

#include "tests/support/Expect.h"

#include <gtest/gtest.h>

using namespace Halvex::Utils;
using namespace Halvex::Utils::Assets;
using Halvex::Exception;

namespace {

class FontTest : public ::testing::Test {
protected:
    FontTest() : files(new Testing::MapFileSystem), device(new Halvex::Graphics::RecordingDevice),
                 proxy(files, device, nullptr, nullptr)
    {
        const TestFiles::Bytes carlito = TestFiles::Read(PARVO_FONT_FILE);
        files->files["Fonts/calibri.ttf"] = std::string(carlito.begin(), carlito.end());
        font = proxy.LoadFont("Fonts/calibri.ttf:20", nullptr);
    }
    ~FontTest() override
    {
        files->Release();
        device->Release();
    }

    std::string Failure(const std::string& name) { return Testing::LoadFailure(proxy, AssetFont, name); }

    // The alpha of the atlas texel at (x, y), y counted from the top of the picture.
    int AtlasAlpha(int x, int y)
    {
        const std::vector<unsigned char>& atlas = Halvex::Graphics::DataOf(font->GetTexture(), 0);
        const int n = font->GetTexture()->GetWidth();
        return atlas[(size_t(n - 1 - y) * n + x) * 4 + 3];
    }

    bool CellHasInk(int code)
    {
        const int column = code % 16, row = code / 16;
        for (int y = row * 20; y < row * 20 + 20; ++y) {
            for (int x = column * 20; x < column * 20 + 20; ++x) {
                if (AtlasAlpha(x, y)) {
                    return true;
                }
            }
        }
        return false;
    }

    Testing::MapFileSystem* files;
    Halvex::Graphics::RecordingDevice* device;
    Proxy proxy;
    Font* font = nullptr;
};

} // namespace

TEST_F(FontTest, AtlasCellsAndRectangles)
{
    EXPECT_EQ(font->GetCellSize(), 20.0f);
    ASSERT_EQ(font->GetTexture()->GetWidth(), 320);
    EXPECT_EQ(Halvex::Graphics::DataOf(font->GetTexture(), 0).size(), 320u * 320u * 4u);
    EXPECT_TRUE(CellHasInk('A'));   // column 1, row 4
    EXPECT_TRUE(CellHasInk('g'));
    EXPECT_FALSE(CellHasInk(' '));
    const float s = (320.0f / 321.0f) / 320.0f;
    const Vector4t<float>& a = font->GetTexCoords('A');
    EXPECT_FLOAT_EQ(a.x, (20 - 1) * s);
    EXPECT_FLOAT_EQ(a.w, (320 - 80 + 1) * s);
    EXPECT_GT(a.z, a.x);
    EXPECT_LT(a.y, a.w);

    const struct {
        const char* name;
        const char* message;
    } failures[] = {
        {"Fonts/calibri.ttf", "You must specify both filename and fontsize (ex. \"verdana.ttf:12\")"},
        {"Fonts/calibri.ttf:0", "Error setting font pixel size"},
        {"notes.txt:12", "Unknown file format"},
        {"short.txt:12", "Error loading font"},  // too short for the font drivers to read
    };
    files->files["notes.txt"] = std::string(4096, 'x');
    files->files["short.txt"] = "not a font";
    for (const auto& f : failures) {
        EXPECT_EQ(Failure(f.name), std::string("The following asset could not be loaded: ") + f.name +
                                       "\nTrueTypeFontLoader: " + f.message + "\n");
    }
}

// The atlas keeps a cell of each glyph; a rectangle reaching past it draws
// pieces of the neighbours. A damaged face (198 units an em, every outline
// thousands of pixels wide at 20) used to make rectangles of a thousand cells.
TEST_F(FontTest, EveryRectangleStaysInItsCell)
{
    const TestFiles::Bytes damaged = TestFiles::Read(PARVO_DAMAGED_FONT_FILE);
    files->files["damaged.ttf"] = std::string(damaged.begin(), damaged.end());
    const char* names[] = {"Fonts/calibri.ttf:20", "Fonts/calibri.ttf:7", "Fonts/calibri.ttf:64", "damaged.ttf:20"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Font* loaded = proxy.LoadFont(name, nullptr);
        ASSERT_NE(loaded, nullptr);
        const int p = (int)loaded->GetCellSize();
        const int n = loaded->GetTexture()->GetWidth();
        ASSERT_EQ(n, 16 * p);
        // Texels from the rectangle's coordinates, as the loader scales them.
        const float texel = float(n + 1);
        int inked = 0;
        for (int c = 0; c < Font::glyphCount; ++c) {
            const Vector4t<float>& r = loaded->GetTexCoords(c);
            const float x = float((c % 16) * p), top = float(n - (c / 16) * p);
            // One texel of margin on the left and top, one and a half on the right.
            EXPECT_GE(r.x * texel, x - 1 - 0.01f) << "code " << c;
            EXPECT_LE(r.z * texel, x + p + 1.5f + 0.01f) << "code " << c;
            EXPECT_GE(r.y * texel, top - p - 0.01f) << "code " << c;
            EXPECT_LE(r.w * texel, top + 1 + 0.01f) << "code " << c;
            inked += (r.z - r.x) * texel > 2.5f + 0.01f;
        }
        if (std::string(name).find("calibri") != std::string::npos) {
            EXPECT_GT(inked, 150);  // the printable Latin-1 codes
        }
    }
}

TEST_F(FontTest, LayoutLinesClippingAndWrapping)
{
    Vector2t<float> end;
    font->Begin();
    font->DrawText(end, "a\nb", 10, 30);
    EXPECT_EQ(font->GetStream()->GetCount(), 12);
    // b starts back at the left edge, one line lower: its baseline is 20 below a's.
    EXPECT_FLOAT_EQ(end.y, 50.0f);
    Vector2t<float> measured;
    font->MeasureText(measured, "a\nb", 10, 30);
    EXPECT_EQ(measured, end);
    EXPECT_EQ(font->GetStream()->GetCount(), 12);  // measuring emits nothing

    Vector2t<float> withReturn;
    font->MeasureText(withReturn, "a\r\nb", 10, 30);
    EXPECT_EQ(withReturn, end);
    EXPECT_FLOAT_EQ(end.y, 50.0f);

    // Spaces move the cursor and draw nothing.
    font->Begin();
    Vector2t<float> spaced;
    font->DrawText(spaced, "  ", 0, 20);
    EXPECT_EQ(font->GetStream()->GetCount(), 0);
    EXPECT_GT(spaced.x, 0.0f);

    // Too long for 60 pixels: without wrapping the tail is lost but the next line drawn.
    Vector2t<float> clipped, wrapped;
    font->Begin();
    font->DrawText(clipped, "MMMMMMMM\nM", 0, 0, 60, 1000, false);
    const int clippedGlyphs = font->GetStream()->GetCount() / 6;
    EXPECT_LT(clippedGlyphs, 8 + 1);
    EXPECT_FLOAT_EQ(clipped.y, 40.0f);
    font->Begin();
    font->DrawText(wrapped, "MMMMMMMM", 0, 0, 60, 1000, true);
    EXPECT_EQ(font->GetStream()->GetCount(), 8 * 6);
    EXPECT_GT(wrapped.y, 20.0f);
    // Nothing below the rectangle's bottom.
    font->Begin();
    Vector2t<float> cut;
    font->DrawText(cut, "a\nb\nc\nd", 0, 0, 1000, 45, false);
    EXPECT_EQ(font->GetStream()->GetCount(), 2 * 6);
}
