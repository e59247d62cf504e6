/*
 * Renders through the OpenGL device into an SDL window and reads the pixels back, to check that
 * textures and fonts loaded by the proxy arrive on the graphics card as intended. Images, shaders
 * and the font are served from an in-memory file system. The colours are chosen so that a single
 * pixel tells which mip level or cube face was sampled. In both tests the proxy and the graphics
 * objects live in an inner block, so they are gone before the device and window they depend on.
 */
#include "halvex/assets/Font.h"
#include "halvex/assets/Proxy.h"
#include "tests/TestFiles.h"
#include "halvex/graphics/opengl/OpenGLDevice.h"
#include "halvex/platform/SDLWindow.h"
#include "halvex/utils/Ref.h"
#include "tests/support/MapFileSystem.h"
#include "tests/support/ReadPixel.h"

#include "tests/support/PngFile.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <png.h>

#include <cstdlib>
#include <memory>

using namespace Halvex;
using namespace Halvex::Graphics;

namespace {

// A square PNG of one colour.
std::string SolidPng(int size, unsigned char r, unsigned char g, unsigned char b)
{
    std::string row;
    for (int x = 0; x < size; ++x) {
        // The casts are needed, as braces do not allow the narrowing from unsigned char to char.
        row += {char(r), char(g), char(b)};
    }
    return Testing::Png(size, size, PNG_COLOR_TYPE_RGB, 8, std::vector<std::string>(size_t(size), row));
}

// Positions are passed through as clip space. The coordinate has three components so that one
// vertex layout serves both cases: a direction for the cube map, or its first two for the flat
// image. Mode picks between them for each draw.
const char* const shader = R"(
uniform sampler2D Image;
uniform samplerCUBE Sky;
uniform float Mode;
void vsMain(float4 position : POSITION, float3 uv : TEXCOORD0, out float4 oPosition : POSITION, out float3 oUv : TEXCOORD0)
{
    oPosition = position;
    oUv = uv;
}
float4 psMain(float3 uv : TEXCOORD0) : COLOR
{
    return Mode > 0.5 ? texCUBE(Sky, uv) : tex2D(Image, uv.xy);
}
)";

} // namespace

TEST(TextureDevice, MipChainsAndCubeMapsUploadAndSample)
{
    // A fatal assertion, so the test ends before it tries to open a window.
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X display: run it under xvfb-run";
    // Declared before the device, so it is destroyed after it.
    Halvex::Ref<SDLWindow> window(new SDLWindow(64, 64, "texture test", false));
    Halvex::Ref<Device> device(CreateOpenGLDevice(window.Get(), DepthStencilFormatD24S8, 0, 0));
    Testing::MapFileSystem* files = new Testing::MapFileSystem;
    // Sizes 4, 2 and 1 form a complete mip chain, with a different colour for each level.
    files->files["red4.png"] = SolidPng(4, 255, 0, 0);
    files->files["green2.png"] = SolidPng(2, 0, 255, 0);
    files->files["blue1.png"] = SolidPng(1, 0, 0, 255);
    // Runs parallel to the suffixes below: entry 0, red, is px.
    const unsigned char faces[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    const char* suffixes[6] = {"px", "py", "pz", "nx", "ny", "nz"};
    for (int k = 0; k < 6; ++k) {
        files->files[std::string("sky_") + suffixes[k] + ".png"] = SolidPng(8, faces[k][0], faces[k][1], faces[k][2]);
    }
    files->files["Shaders/Sample.cg"] = shader;
    {
        Utils::Assets::Proxy proxy(files, device.Get(), nullptr, nullptr);
        // Semicolons outside braces list the mip levels, largest first. In the cube map's name
        // below, the star stands for the six face suffixes.
        Texture2D* chain = proxy.LoadTexture2D("red4.png;green2.png;blue1.png", nullptr);
        TextureCube* sky = proxy.LoadTextureCube("sky_*.png", nullptr);
        Program* program = proxy.LoadProgram("Shaders/Sample.cg", nullptr);

        // Quads in clip space covering 4, 2 and 1 pixels of the 64 x 64 window.
        struct Vertex {
            float x, y, z, u, v, w;
        };
        std::vector<Vertex> v;
        // Adds two triangles, six vertices in all, so quad n starts at vertex 6n. The third
        // coordinate is the same at all corners.
        auto quad = [&](float x, float y, float size, float u0, float v0, float w0, float u1, float v1) {
            const Vertex q[6] = {{x, y, 0, u0, v0, w0}, {x + size, y, 0, u1, v0, w0}, {x + size, y + size, 0, u1, v1, w0},
                                 {x, y, 0, u0, v0, w0}, {x + size, y + size, 0, u1, v1, w0}, {x, y + size, 0, u0, v1, w0}};
            v.insert(v.end(), q, q + 6);
        };
        // Clip space is 2 units wide across 64 pixels.
        const float pixel = 2.0f / 64;
        // The image's level 0 is 4 texels wide. Spread over 4 pixels that is one texel per pixel,
        // which selects level 0; over 2 pixels it is two, level 1; over 1 pixel it is four, level
        // 2.
        quad(-1, -1, 4 * pixel, 0, 0, 0, 1, 1);        // level 0
        quad(-0.5f, -1, 2 * pixel, 0, 0, 0, 1, 1);     // level 1
        quad(0, -1, 1 * pixel, 0, 0, 0, 1, 1);         // level 2
        // The directions run from (1, 0, 0) to (1, 0.1, 0), so x stays the largest component and
        // the +X face is chosen.
        quad(0.5f, 0.5f, 8 * pixel, 1, 0, 0, 1, 0.1f); // the cube, looking along +X
        std::unique_ptr<VertexBuffer> vb(device->CreateVertexBuffer(BufferModeStatic, int(v.size() * sizeof(Vertex)),
                                                                    sizeof(Vertex)));
        vb->SetData(v.data(), 0, 0);
        // Both attributes are three floats; the second starts 12 bytes in, after x, y and z.
        const InputElement elements[2] = {{0, 0, 3, 0, DataTypeFloat32, 0}, {8, 0, 3, 12, DataTypeFloat32, 0}};
        std::unique_ptr<InputLayout> layout(device->CreateInputLayout(elements, 2));
        // Point filtering keeps neighbouring levels from blending, so each quad shows one pure
        // colour.
        SamplerStateDesc nearest = {FilterModePoint, FilterModePoint, FilterModePoint, AddressModeClamp,
                                    AddressModeClamp, 0};
        std::unique_ptr<SamplerState> sampler(device->CreateSamplerState(&nearest));

        device->SetProgram(program);
        device->SetInputLayout(layout.get());
        device->SetVertexBuffer(0, vb.get());
        program->GetParameter("Image")->SetSampler(chain, sampler.get());
        program->GetParameter("Sky")->SetSampler(sky);
        device->Clear(ClearColor | ClearDepth, 0, 0, 0, 1, 1, 0);
        const float twoD = 0, cube = 1;
        program->GetParameter("Mode")->SetFloat(1, &twoD);
        // The three flat quads are vertices 0 to 17, and the cube's quad is the six after them.
        // Mode has to be set before each draw.
        device->Draw(0, 18);
        program->GetParameter("Mode")->SetFloat(1, &cube);
        device->Draw(18, 6);

        // Rows count from the bottom. The quads start at x = 0, 16 and 32, since -0.5 in clip
        // space is a quarter of 64 pixels; the last covers one pixel only, so its position must be
        // exact.
        EXPECT_EQ(ReadPixel(1, 1), 0xFF0000);
        EXPECT_EQ(ReadPixel(16, 0), 0x00FF00);
        EXPECT_EQ(ReadPixel(32, 0), 0x0000FF);
        EXPECT_EQ(ReadPixel(52, 52), 0xFF0000);  // +X face
    }
    files->Release();
}

namespace {

// Turns pixels counted from the top left into clip space, flipping y: on the 128 x 64 window (8,
// 40) becomes (-0.875, -0.25). The glyph's alpha is multiplied into the colour and the output is
// opaque, so the test does not depend on blending.
const char* const textShader = R"(
uniform float2 ScreenSize;
uniform sampler2D Glyphs;
void vsMain(float4 position : POSITION, float4 color : COLOR, float4 uv : TEXCOORD0,
            out float4 oPosition : POSITION, out float4 oColor : COLOR0, out float2 oUv : TEXCOORD0)
{
    oPosition = float4(position.x / ScreenSize.x * 2 - 1, 1 - position.y / ScreenSize.y * 2, 0, 1);
    oColor = color;
    oUv = uv.xy;
}
float4 psMain(float4 color : COLOR0, float2 uv : TEXCOORD0) : COLOR
{
    return float4(color.rgb * tex2D(Glyphs, uv).a, 1);
}
)";

} // namespace

TEST(TextureDevice, TextDrawsWhereTheLayoutPutsIt)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X display: run it under xvfb-run";
    Halvex::Ref<SDLWindow> window(new SDLWindow(128, 64, "text test", false));
    Halvex::Ref<Device> device(CreateOpenGLDevice(window.Get(), DepthStencilFormatD24S8, 0, 0));
    Testing::MapFileSystem* files = new Testing::MapFileSystem;
    const TestFiles::Bytes carlito = TestFiles::Read(PARVO_FONT_FILE);
    files->files["Fonts/calibri.ttf"] = std::string(carlito.begin(), carlito.end());
    files->files["Shaders/Text.cg"] = textShader;
    {
        Utils::Assets::Proxy proxy(files, device.Get(), nullptr, nullptr);
        // The number after the colon is the font size, which also bounds the text's height in the
        // check below.
        Utils::Assets::Font* font = proxy.LoadFont("Fonts/calibri.ttf:24", nullptr);
        Program* program = proxy.LoadProgram("Shaders/Text.cg", nullptr);
        device->SetProgram(program);
        // Must match the window's size, or the shader puts the text in the wrong place.
        const float screen[2] = {128, 64};
        program->GetParameter("ScreenSize")->SetFloat2(1, screen);
        program->GetParameter("Glyphs")->SetSampler(font->GetTexture());
        // Flipping y in the shader also reverses the winding of triangles, so culling is turned
        // off.
        RasterizerStateDesc raster = {1, 1, FrontFaceCounterClockwise, CullFaceNone, false};
        std::unique_ptr<RasterizerState> noCull(device->CreateRasterizerState(&raster));
        device->SetRasterizerState(noCull.get());
        device->Clear(ClearColor | ClearDepth, 0, 0, 0, 1, 1, 0);

        font->SetColor(1, 1, 0, 1);
        font->Begin();
        Utils::Vector2t<float> end;
        // Leaves the position after the last glyph in end; the checks below take the text's right
        // edge from it.
        font->DrawText(end, "HH", 8, 40);  // baseline 40 pixels down from the top
        font->End();

        // Four bytes per pixel make each row 512 bytes, a multiple of OpenGL's default pack
        // alignment of 4, so there is no padding between rows.
        std::vector<unsigned char> pixels(128 * 64 * 4);
        glReadPixels(0, 0, 128, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        auto lit = [&](int x, int yFromTop) {
            // glReadPixels gives the bottom row first: 40 from the top is row 23 in the buffer.
            const unsigned char* p = &pixels[((63 - yFromTop) * 128 + x) * 4];
            // Yellow means strong red and green with little blue. Faint edge pixels of a glyph
            // count as unlit.
            return p[0] > 128 && p[1] > 128 && p[2] < 64;
        };
        int inside = 0, outside = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 128; ++x) {
                // The box spans x from 8 up to the text's end and rows 16 to 39, the 24 above the
                // baseline. A lit pixel anywhere else means that layout and drawing disagree.
                const bool inText = x >= 8 && x < end.x && y >= 40 - 24 && y < 40;
                (inText ? inside : outside) += lit(x, y);
            }
        }
        EXPECT_GT(inside, 60);  // two capital H in yellow
        EXPECT_EQ(outside, 0);
        // Setting the variable writes the picture as a binary PPM, which wants the top row first
        // and three bytes per pixel; hence the downward loop and the skipped alpha.
        if (const char* dump = std::getenv("PARVO_DUMP_TEXT")) {
            FILE* f = std::fopen(dump, "wb");
            std::fprintf(f, "P6 128 64 255\n");
            for (int y = 63; y >= 0; --y) {
                for (int x = 0; x < 128; ++x) {
                    std::fwrite(&pixels[(y * 128 + x) * 4], 1, 3, f);
                }
            }
            std::fclose(f);
        }
        // Above the crossbar, each H is two lit bars with a gap between them.
        int row = 40 - 12, bars = 0;
        for (int x = 8; x < end.x; ++x) {
            // Counts steps from dark to lit, so a bar several pixels wide counts once. Two letters
            // with two bars each give four.
            bars += lit(x, row) && !lit(x - 1, row);
        }
        EXPECT_EQ(bars, 4);
    }
    files->Release();
}
