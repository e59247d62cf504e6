// The uber-shader on the real device: each lighting term changes the picture
// where it should. A unit sphere is drawn in the middle of a 96 x 96 frame.

#include "torvu/archive/MemoryFile.h"
#include "halvex/assets/Geometry.h"
#include "halvex/utils/Exception.h"
#include "tests/support/ReadPixel.h"
#include "tools/hgm/Shapes.h"
#include "tools/view/OffscreenView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>

using namespace Halvex;
using Halvex::Utils::Matrix4;
using Halvex::Utils::Vector3t;

namespace {

// Channels are integers from 0 to 255, so Sum runs from 0 for black to 765 for white; the
// thresholds in the tests below are on that scale.
struct Rgb {
    int r, g, b;
    int Sum() const { return r + g + b; }
};

Rgb Pixel(int x, int y)
{
    // The read counts rows from the bottom, so y = 0 becomes row 95 of the 96. Red is taken
    // without a mask, so the byte above it must be zero for r to stay within 255.
    const unsigned p = ReadPixel(x, 95 - y);  // y from the top
    return {int(p >> 16), int((p >> 8) & 255), int(p & 255)};
}

class SuperShaderPixelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT returns from SetUp before the view exists; gtest then skips the test
        // body, so Draw does not run on a null view.
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X display: run it under xvfb-run";
        view.reset(new Tools::OffscreenView(96, 96, {PARVO_ARCHIVE_FOLDER}));
        const std::vector<unsigned char> bytes = Tools::Sphere(1, 48, 24).Build();
        char* copy = new char[bytes.size()];
        std::memcpy(copy, bytes.data(), bytes.size());
        Torvu::MemoryFile* stream = new Torvu::MemoryFile(int(bytes.size()), copy);
        sphere = static_cast<Utils::Assets::Geometry*>(
            view->proxy->Load(Utils::Assets::AssetGeometry, stream, "sphere", nullptr));
        stream->Release();
    }

    // Draws the sphere with the settings `setup` makes after a Reset, the
    // camera at `eye` looking at the origin, on black.
    void Draw(const std::function<void(AddOns::SuperShader&)>& setup, Vector3t<float> eye = {0, 0, 3})
    {
        view->device->Clear(7, 0, 0, 0, 1, 1, 0);
        view->state->SetDefaults();
        view->transform->SetView(Matrix4::LookAtMatrix(eye, Vector3t<float>(0, 0, 0), Vector3t<float>(0, 1, 0)));
        view->transform->SetProjection(Matrix4::PerspectiveMatrix(true, 50, 1, 0.1f, 100));
        view->transform->SetWorld(Matrix4());
        AddOns::SuperShader& s = *view->superShader;
        // Reset wipes what an earlier Draw set, and setup runs after the defaults and the camera
        // so that its changes win. Apply has to come after setup and before the draw call, since
        // it hands the finished record to the device.
        s.Reset();
        s.cameraPosition[0] = eye.x, s.cameraPosition[1] = eye.y, s.cameraPosition[2] = eye.z;
        setup(s);
        s.Apply();
        sphere->Draw();
    }

    std::unique_ptr<Tools::OffscreenView> view;
    Utils::Assets::Geometry* sphere = nullptr;
};

// A light from the right (pointing towards -x).
void RightLight(AddOns::SuperShader& s)
{
    s.dirLightDirections[0][0] = -1, s.dirLightDirections[0][1] = 0, s.dirLightDirections[0][2] = 0;
    s.ambientLight = false;
}

} // namespace

TEST_F(SuperShaderPixelTest, TheLitSideIsBrighterThanTheDarkSide)
{
    Draw(RightLight);
    // Both pixels lie on the middle row, 22 columns either side of the centre, so only the
    // direction of the light tells them apart.
    const Rgb lit = Pixel(70, 48), dark = Pixel(26, 48);
    EXPECT_GT(lit.Sum(), 200);
    EXPECT_LT(dark.Sum(), 30);
    Draw([](AddOns::SuperShader& s) {
        RightLight(s);
        s.ambientLight = true;  // ambient lifts the dark side to 0.2
    });
    // Only ambient reaches this side: 0.2 x 255 = 51.
    EXPECT_NEAR(Pixel(26, 48).r, 51, 4);
}

TEST_F(SuperShaderPixelTest, SpecularHighlightOnlyWithTheTermOn)
{
    // The light comes from the camera: the highlight sits in the middle.
    auto frontLight = [](AddOns::SuperShader& s) {
        s.dirLightDirections[0][2] = -1;
        // Sum tops out at 765, so the gain of more than 300 asked for below needs a plain centre
        // under 465. The dim colour leaves that room.
        s.diffuseColor[0] = s.diffuseColor[1] = s.diffuseColor[2] = 0.3f;
        s.shininess = 30;
    };
    Draw(frontLight);
    const Rgb plain = Pixel(48, 48);
    Draw([&](AddOns::SuperShader& s) {
        frontLight(s);
        s.specularLight = true;
    });
    const Rgb shiny = Pixel(48, 48);
    EXPECT_GT(shiny.Sum(), plain.Sum() + 300);
    // Away from the highlight the two agree.
    EXPECT_NEAR(Pixel(30, 48).Sum(), [&] {
        Draw(frontLight);
        return Pixel(30, 48).Sum();
    }(), 30);
}

TEST_F(SuperShaderPixelTest, FogTakesTheFarAwayToItsColour)
{
    auto fog = [](AddOns::SuperShader& s) {
        s.fog = true;
        s.fogStart = 5;
        s.fogLength = 10;
        s.fogColor[0] = 0, s.fogColor[1] = 1, s.fogColor[2] = 0;
        // The surface gives no green of its own, so green in the frame measures the fog.
        s.diffuseColor[1] = 0;
    };
    // The nearest point of the unit sphere is 3 - 1 = 2 from the camera, short of the fog's start
    // at 5. From 40 it is 39, past 5 + 10 = 15.
    Draw(fog, {0, 0, 3});
    const Rgb near = Pixel(48, 48);
    EXPECT_LT(near.g, 10);
    Draw(fog, {0, 0, 40});  // beyond start + length: all fog
    const Rgb far = Pixel(48, 48);
    EXPECT_GT(far.g, 245);
    EXPECT_LT(far.r, 10);
}

TEST_F(SuperShaderPixelTest, AlphaTestedPixelsAreMissing)
{
    auto transparent = [](AddOns::SuperShader& s) {
        s.diffuseColor[3] = 0.3f;
        s.alphaRef = 0.5f;
    };
    // With the test off, an alpha of 0.3 under the 0.5 reference still draws. This shows that the
    // black found below comes from the test and not from the alpha itself.
    Draw(transparent);
    EXPECT_GT(Pixel(48, 48).Sum(), 100);
    Draw([&](AddOns::SuperShader& s) {
        transparent(s);
        s.alphaTest = true;
    });
    EXPECT_EQ(Pixel(48, 48).Sum(), 0);
}

// Every map the settings record has makes a program that compiles and draws,
// alone and with the parallax walk over it.
TEST_F(SuperShaderPixelTest, EveryMapMakesAProgramThatDraws)
{
    Graphics::Texture2D* grey = view->device->CreateTexture2D(4, 4, Graphics::PixelFormatR8G8B8A8, false);
    // Sixteen texels of four bytes, alpha included, because the last case reads its heights from
    // the alpha.
    const std::vector<unsigned char> texels(4 * 4 * 4, 128);
    grey->SetData(0, texels.data(), true);
    const struct {
        const char* what;
        std::function<void(AddOns::SuperShader&)> setup;
    } cases[] = {
        {"diffuse", [&](AddOns::SuperShader& s) { s.diffuseMap = grey; }},
        {"normal", [&](AddOns::SuperShader& s) { s.normalMap = grey; }},
        {"occlusion", [&](AddOns::SuperShader& s) { s.occlusionMap = grey; }},
        {"specularity", [&](AddOns::SuperShader& s) {
             s.specularLight = true;
             s.specularityMap = grey;
         }},
        {"transparency", [&](AddOns::SuperShader& s) { s.transparencyMap = grey; }},
        {"environment", [&](AddOns::SuperShader& s) {
             s.diffuseMap = grey;
             s.environmentMapping = true;
         }},
        {"parallax from a displacement map", [&](AddOns::SuperShader& s) {
             s.diffuseMap = grey;
             s.displacementMap = grey;
             s.parallaxSteps = 8;
         }},
        {"parallax from the diffuse map's alpha", [&](AddOns::SuperShader& s) {
             s.diffuseMap = grey;
             s.normalMap = grey;
             s.displacementMapInAlpha = true;
             s.parallaxSteps = 8;
         }},
    };
    for (const auto& c : cases) {
        // A throw is kept as text so that the failure names its case and the remaining cases still
        // run. Draw clears to black first, so a case that draws nothing cannot pass on the picture
        // before it.
        std::string failure;
        try {
            Draw(c.setup);
        } catch (const Exception& e) {
            failure = e.GetMessage();
        }
        EXPECT_EQ(failure, "") << c.what;
        EXPECT_GT(Pixel(48, 48).Sum(), 0) << c.what;
    }
    grey->Release();
}

// Not a check: how long making one program takes here, for the record.
TEST_F(SuperShaderPixelTest, GenerationTime)
{
    const auto start = std::chrono::steady_clock::now();
    int made = 0;
    for (int omni = 0; omni < 4; ++omni) {
        for (bool specular : {false, true}) {
            // Four omni counts by two specular settings make 8 different records, so each Draw
            // makes a new program. The time includes clearing and drawing the frame.
            Draw([&](AddOns::SuperShader& s) {
                s.omniLightCount = omni;
                s.specularLight = specular;
                s.fog = true;
            });
            ++made;
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(view->superShader->GetProgramCount(), made);
    std::printf("%d programs in %.0f ms: %.1f ms each\n", made, ms, ms / made);
}
