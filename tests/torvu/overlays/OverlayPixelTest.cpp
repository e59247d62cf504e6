// Each overlay on the real device, in a 100 x 100 overlay space that is the
// whole 100 x 100 frame (origin at the lower left).

#include "torvu/overlays/OverlayFill.h"
#include "torvu/overlays/OverlayImage.h"
#include "torvu/overlays/OverlayImageDrawer.h"
#include "torvu/overlays/OverlayTarget.h"
#include "torvu/render/Blitter.h"
#include "torvu/script/StandaloneServices.h"
#include "tests/support/PngFile.h"
#include "tests/support/ReadPixel.h"
#include "tools/view/OffscreenView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <vector>

using namespace Torvu;

namespace {

// A texture whose red rises from left to right (the path: drawn left to right) and is white in green and blue.
Halvex::Graphics::Texture2D* Gradient(Halvex::Graphics::Device* device)
{
    std::vector<unsigned char> texels(64 * 64 * 4);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            unsigned char* t = &texels[(y * 64 + x) * 4];
            t[0] = (unsigned char)(x * 4);
            t[1] = t[2] = t[3] = 255;
        }
    }
    Halvex::Graphics::Texture2D* texture = device->CreateTexture2D(64, 64, Halvex::Graphics::PixelFormatR8G8B8A8, false);
    texture->SetData(0, texels.data(), true);
    return texture;
}

class OverlayPixelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X display: run it under xvfb-run";
        view.reset(new Tools::OffscreenView(100, 100, {PARVO_ARCHIVE_FOLDER}));
        services.reset(new StandaloneServices);
        services->device = view->device;
        services->proxy = view->proxy;
        services->transform = view->transform;
        services->state = view->state;
        services->superShader = view->superShader;
        services->windowViewportSize = services->scriptViewportSize = {100, 100};
        blitter.reset(new Blitter);
        services->blitter = blitter.get();
        view->device->SetViewport(0, 0, 100, 100);
        view->device->Clear(7, 0, 0, 0, 1, 1, 0);
        view->state->SetDefaults();
    }
    void TearDown() override
    {
        blitter.reset();
        services.reset();
        view.reset();
    }
    unsigned Pixel(int x, int y) { return ReadPixel(x, y); }

    std::unique_ptr<Tools::OffscreenView> view;
    std::unique_ptr<StandaloneServices> services;
    std::unique_ptr<Blitter> blitter;
};

} // namespace

TEST_F(OverlayPixelTest, FillsCoverTheirRectangleWithTheirOpacity)
{
    OverlayFill fill;
    fill.color[0] = 1;
    fill.positioned = true;
    fill.position[0] = 50, fill.position[1] = 0;
    fill.size[0] = 50, fill.size[1] = 100;
    fill.alpha = 0.5f;
    fill.Run(0, 0, 1);
    EXPECT_EQ(Pixel(75, 50) >> 16, 128u);  // half red over black
    EXPECT_EQ(Pixel(25, 50), 0u);
}

// Alpha blending darkens a bright picture under a dark fill at any opacity
// above zero: the show's fades out of and into black are such fills.
TEST_F(OverlayPixelTest, DarkFillsDarkenABrightPicture)
{
    const struct {
        int blendMode;
        float alpha;
        int fadeMode;
        float time;
        unsigned red;  // over white
    } cases[] = {
        {2, 0.02f, 0, 0, 250},    // 255 * 0.98
        {2, 0.5f, 0, 0, 128},
        {2, 0, 0, 0, 255},
        {2, 1, 2, 0.9f, 249},     // fading out: at 90 % of the window 2.4 % opacity is left
        {2, 1, 1, 0, 255},        // fading in: nothing at the start
        {1, 1, 0, 0, 255},        // adding black adds nothing
    };
    for (const auto& c : cases) {
        view->device->Clear(7, 1, 1, 1, 1, 1, 0);
        OverlayFill fill;
        fill.blendMode = c.blendMode;
        fill.alpha = c.alpha;
        fill.fadeMode = c.fadeMode;
        fill.Run(c.time, 0, 1);
        EXPECT_NEAR(double(Pixel(50, 50) >> 16), double(c.red), 1.0)
            << "blend " << c.blendMode << " alpha " << c.alpha << " fade " << c.fadeMode << " at " << c.time;
    }
}

TEST_F(OverlayPixelTest, ImagesAndTargetsLandInTheirRectangles)
{
    Halvex::Graphics::Texture2D* gradient = Gradient(view->device);
    // The upper half (an image overlay's compositing step, without its proxy asset).
    services->GetBlitter()->BlitPositioned(gradient, 1, 0, 50, 100, 50, 100, 100);
    // The rim is the edge texel, not darkened by a border colour.
    EXPECT_EQ(Pixel(99, 75) & 0xFFFF, 0xFFFFu);
    EXPECT_LT(Pixel(2, 75) >> 16, 16u);    // red rises from the left
    EXPECT_GT(Pixel(97, 75) >> 16, 230u);
    EXPECT_EQ(Pixel(50, 25), 0u);

    // A target: its children render offscreen and come back as its rectangle.
    OverlayTarget target(32, 32);
    OverlayFill green;
    green.color[1] = 1;
    green.blendMode = 0;
    target.Append(&green);
    target.positioned = true;
    target.position[0] = 10, target.position[1] = 10;
    target.Run(0, 0, 1);
    EXPECT_EQ(Pixel(20, 20), 0x00FF00u);
    EXPECT_EQ(Pixel(45, 20), 0u);  // 32 pixels wide from 10
    delete gradient;
}

TEST_F(OverlayPixelTest, DrawersRevealAlongTheirPathOrByLines)
{
    Halvex::Graphics::Texture2D* gradient = Gradient(view->device);
    Halvex::Graphics::Program* program = view->proxy->LoadProgram("Shaders/BlitDrawer.cg", nullptr);
    auto draw = [&](Halvex::Graphics::Texture* path, float time) {
        view->device->Clear(7, 0, 0, 0, 1, 1, 0);
        view->device->SetProgram(program);
        program->GetParameter("Image")->SetSampler(gradient);
        if (path) {
            program->GetParameter("Path")->SetSampler(path);
        }
        const bool interleaved = path == nullptr;
        program->GetParameter("Interleaved")->SetBool(1, &interleaved);
        program->GetParameter("Time")->SetFloat(1, &time);
        const float alpha = 1;
        program->GetParameter("Alpha")->SetFloat(1, &alpha);
        view->state->EnableBlending(Halvex::Graphics::BlendOperandSourceAlpha,
                                    Halvex::Graphics::BlendOperandOneMinusSourceAlpha);
        services->GetBlitter()->DrawQuad();
        view->state->DisableBlending();
    };
    // Along the path: at time 0.5 the left half is drawn, the right half not yet.
    draw(gradient, 0.5f);
    EXPECT_NE(Pixel(20, 50), 0u);
    EXPECT_EQ(Pixel(80, 50), 0u);
    draw(gradient, 1.0f);
    EXPECT_NE(Pixel(80, 50), 0u);
    // By lines: at 0.5 even lines cover the top half, odd lines the bottom half.
    draw(nullptr, 0.5f);
    int top = 0, bottom = 0;
    for (int y = 0; y < 100; ++y) {
        (y >= 50 ? top : bottom) += Pixel(50, y) != 0;
    }
    EXPECT_GT(top, 15);
    EXPECT_LT(top, 35);
    EXPECT_GT(bottom, 15);
    EXPECT_LT(bottom, 35);
    draw(nullptr, 0.0f);
    EXPECT_EQ(Pixel(50, 50), 0u);
    delete gradient;
}

// A drawer blended by its image's alpha draws only the part of the screen
// under the image's opaque texels, and leaves the same picture as the whole
// quad; without blending it covers the screen as before.
TEST_F(OverlayPixelTest, DrawersDrawOnlyWhereTheirImageShows)
{
    char pattern[] = "/tmp/parvo-drawer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    // 64 x 64, transparent but for an orange block in columns 20 to 39 and
    // rows 10 to 29 from the top, its opacity rising along the rows.
    std::vector<std::string> rows(64, std::string(64 * 4, '\0'));
    for (int y = 10; y < 30; ++y) {
        for (int x = 20; x < 40; ++x) {
            const char texel[4] = {char(255), char(128), char(x * 4), char(100 + 5 * (y - 10))};
            rows[y].replace(size_t(x) * 4, 4, texel, 4);
        }
    }
    {
        std::ofstream(folder + "/drawn.png", std::ios::binary) << Testing::Png(64, 64, PNG_COLOR_TYPE_RGBA, 8, rows);
    }
    blitter.reset();
    view.reset(new Tools::OffscreenView(100, 100, {PARVO_ARCHIVE_FOLDER, folder}));
    services->device = view->device;
    services->proxy = view->proxy;
    services->transform = view->transform;
    services->state = view->state;
    services->superShader = view->superShader;
    blitter.reset(new Blitter);
    services->blitter = blitter.get();

    OverlayImageDrawer drawer;
    drawer.image.Load("drawn.png", view->proxy);
    drawer.FindContent(view->proxy, "drawn.png");
    ASSERT_NE(drawer.content, nullptr);
    Halvex::Utils::GeoStream* content = drawer.content;
    auto frame = [&](bool blended, Halvex::Utils::GeoStream* shape) {
        view->device->SetViewport(0, 0, 100, 100);
        view->state->SetDefaults();
        view->device->Clear(7, 0.2f, 0.2f, 0.2f, 1, 1, 0);
        if (blended) {
            view->state->EnableBlending(2, 3);
        }
        drawer.content = shape;
        drawer.Run(2, 0, 1);
        view->state->DisableBlending();
        std::vector<unsigned> pixels;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 100; ++x) {
                pixels.push_back(Pixel(x, y));
            }
        }
        return pixels;
    };
    // An image given level by level is drawn whole, and still loads.
    {
        OverlayImageDrawer levels;
        EXPECT_NO_THROW(levels.FindContent(view->proxy, "drawn.png;drawn.png"));
        EXPECT_EQ(levels.content, nullptr);
    }
    const std::vector<unsigned> part = frame(true, content), whole = frame(true, nullptr);
    EXPECT_EQ(part, whole);
    EXPECT_NE(Pixel(47, 70), Pixel(5, 5));  // the block is there (rows run bottom up on screen)
    EXPECT_EQ(Pixel(5, 5), 0x333333u);
    // Unblended, the transparent texels are written too.
    frame(false, content);
    EXPECT_NE(Pixel(5, 5), 0x333333u);
    drawer.content = content;
    std::remove((folder + "/drawn.png").c_str());
    rmdir(folder.c_str());
}
