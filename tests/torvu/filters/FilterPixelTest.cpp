// Each filter around a layer, on the real device: what its name promises is
// in the picture. A 96 x 96 frame; the layer is a white square in the middle
// whose depth pass says "near" on its left half and "far" on its right.
// With PARVO_KEEP_FRAMES set to a folder, the frames are also written there.

#include "torvu/filters/Blur.h"
#include "torvu/filters/DepthOfField.h"
#include "torvu/filters/Glow.h"
#include "torvu/filters/MotionBlur.h"
#include "torvu/filters/RadialBlur.h"
#include "torvu/render/Blitter.h"
#include "torvu/script/StandaloneServices.h"
#include "tests/support/ReadPixel.h"
#include "tools/view/OffscreenView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace Torvu;

namespace {

const int size = 96;

class Square : public TimelineElement {
public:
    void Run(float, float, float) override
    {
        Services::Current()->GetBlitter()->FillPositioned(1, 1, 1, 1, x, 32, 32, 32, size, size);
    }
    // Depth in red: 0.25 on the left half of the frame, 1 on the right.
    void RunCustom(float, float, float) override
    {
        Blitter* b = Services::Current()->GetBlitter();
        b->FillPositioned(0.25f, 0, 0, 1, 0, 0, size / 2, size, size, size);
        b->FillPositioned(1, 0, 0, 1, size / 2, 0, size / 2, size, size, size);
    }
    float x = 32;
};

int Grey(int x, int y) { return ReadPixel(x, y) & 255; }

class FilterPixelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X display: run it under xvfb-run";
        view.reset(new Tools::OffscreenView(size, size, {PARVO_ARCHIVE_FOLDER}));
        services.reset(new StandaloneServices);
        services->device = view->device;
        services->proxy = view->proxy;
        services->transform = view->transform;
        services->state = view->state;
        services->superShader = view->superShader;
        services->windowViewportSize = {size, size};
        blitter.reset(new Blitter);
        services->blitter = blitter.get();
    }
    void TearDown() override
    {
        blitter.reset();
        services.reset();
        view.reset();
    }

    void Frame(TimelineElement* filter, const char* name, float time = 0)
    {
        services->time = time;
        view->device->SetViewport(0, 0, size, size);
        view->device->Clear(7, 0, 0, 0, 1, 1, 0);
        view->state->SetDefaults();
        filter->Run(time, 0, 10);
        if (const char* keep = std::getenv("PARVO_KEEP_FRAMES")) {
            view->SavePng(std::string(keep) + "/" + name + ".png");
        }
    }

    // How many pixels of row y are neither black nor white: the width of the edges.
    int Soft(int y)
    {
        int n = 0;
        for (int x = 0; x < size; ++x) {
            const int g = Grey(x, y);
            n += g > 8 && g < 247;
        }
        return n;
    }

    std::unique_ptr<Tools::OffscreenView> view;
    std::unique_ptr<StandaloneServices> services;
    std::unique_ptr<Blitter> blitter;
    Square square;
};

} // namespace

TEST_F(FilterPixelTest, BlurWidensTheEdges)
{
    TimelineElementArray plain;
    plain.Append(&square);
    Frame(&plain, "plain");
    EXPECT_EQ(Soft(48), 0);
    EXPECT_EQ(Grey(48, 48), 255);

    Filters::Blur blur(size, size);
    blur.Append(&square);
    blur.passes = 4;
    Frame(&blur, "blur");
    const int soft = Soft(48);
    EXPECT_GE(soft, 8);
    EXPECT_GT(Grey(30, 48), 8);  // light spills outside the square
    blur.factor = 3;
    Frame(&blur, "blur-wide");
    EXPECT_GT(Soft(48), soft);
}

TEST_F(FilterPixelTest, GlowBrightensAroundTheBrightSquare)
{
    Filters::Glow glow(size / 2, size / 2, size, size);
    glow.Append(&square);
    glow.passes = 3;
    Frame(&glow, "glow");
    EXPECT_EQ(Grey(48, 48), 255);
    EXPECT_GT(Grey(29, 48), 20);  // a halo just outside
    EXPECT_LT(Grey(5, 5), 8);     // nothing far away
}

// Into a target drawn larger than twice the glow's buffer, an unblended glow
// takes one pass (the picture with the glow added) where a blended one
// copies the picture and adds the glow: both leave the same colour and
// alpha, so a glow inside a target composited by its alpha keeps its halo.
TEST_F(FilterPixelTest, GlowLeavesTheSameColourAndAlphaOnEitherPath)
{
    Filters::Glow glow(size / 4, size / 4, size, size);
    glow.Append(&square);
    glow.passes = 3;
    auto frame = [&](bool blended) {
        services->time = 0;
        view->device->SetViewport(0, 0, size, size);
        view->device->Clear(7, 0, 0, 0, 0, 1, 0);
        view->state->SetDefaults();
        if (blended) {
            // Blending that changes nothing, only the path taken.
            view->state->EnableBlending(Halvex::Graphics::BlendOperandOne, Halvex::Graphics::BlendOperandZero);
        }
        glow.Run(0, 0, 10);
        view->state->DisableBlending();
        std::vector<unsigned char> pixels(size * size * 4);
        glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    const std::vector<unsigned char> onePass = frame(false), blended = frame(true);
    const size_t halo = (size_t(48) * size + 29) * 4;
    EXPECT_GT(blended[halo + 3], 20);  // the halo has alpha of its own
    int worst = 0;
    for (size_t i = 0; i < onePass.size(); ++i) {
        worst = std::max(worst, std::abs(int(onePass[i]) - int(blended[i])));
    }
    EXPECT_LE(worst, 1);
}

TEST_F(FilterPixelTest, RadialBlurStreaksAwayFromTheCentre)
{
    Filters::RadialBlur radial(size, size);
    radial.Append(&square);
    radial.passes = 2;
    Frame(&radial, "radial");
    // Zoomed copies reach outwards from the square, and fade with distance.
    EXPECT_GT(Grey(26, 26), 8);
    EXPECT_GT(Grey(26, 26), Grey(12, 12));
    EXPECT_EQ(Grey(48, 48), 255);
}

TEST_F(FilterPixelTest, DepthOfFieldKeepsTheFocusedDepthSharp)
{
    Filters::DepthOfField dof(size, size);
    dof.Append(&square);
    dof.finalFocus = 0.25f;  // the left half's depth
    Frame(&dof, "depth-of-field");
    int leftSoft = 0, rightSoft = 0;
    for (int x = 20; x < 40; ++x) {
        const int g = Grey(x, 48);
        leftSoft += g > 8 && g < 247;
    }
    for (int x = 56; x < 76; ++x) {
        const int g = Grey(x, 48);
        rightSoft += g > 8 && g < 247;
    }
    EXPECT_LE(leftSoft, 1);
    EXPECT_GE(rightSoft, 4);
}

TEST_F(FilterPixelTest, MotionBlurLeavesATrail)
{
    Filters::MotionBlur motion(size, size);
    motion.Append(&square);
    for (int frame = 0; frame < 8; ++frame) {
        square.x = 8 + frame * 8.0f;
        services->frameDelta = 1.0f / 30;
        Frame(&motion, "motion", frame / 20.0f);
    }
    // The square is now at 64..96; its trail lies to the left of it.
    EXPECT_GT(Grey(50, 48), 8);
}
