/*
 * Builds small XML scripts against a recording device and checks what the overlays ask of it, so
 * no display is needed and no pixel is compared. The fixture supplies shaders and a picture from
 * an in-memory file table, turns a script into runnable elements, and then reads back the values
 * that the current program's parameters received. Some tests run the whole main timeline, others a
 * single element by its index. Draw call listeners add what parameters cannot show: the number of
 * draws, and the blend state at the moment of each.
 */
#include "torvu/overlays/OverlayFill.h"
#include "torvu/overlays/OverlayImage.h"
#include "torvu/overlays/OverlayImageDrawer.h"
#include "torvu/overlays/OverlayTarget.h"
#include "torvu/render/Blitter.h"
#include "torvu/script/DemoScript.h"
#include "torvu/services/FatalError.h"
#include "tests/support/PngFile.h"
#include "tests/support/ScriptFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Torvu;

namespace {

using Testing::Fatal;

// The base fixture brings the services, the recording device and the file table; this class adds
// what overlays need on top, a blitter and their shaders.
class OverlayTest : public Testing::ScriptFixture {
protected:
    OverlayTest()
    {
        // These sources declare uniforms and have no entry point, because the tests look at the
        // values handed to the parameters and not at shaded output. The names must match the ones
        // passed to Values.
        const char* const shaders[][2] = {
            {"Blit", "uniform sampler2D Tex;\nuniform float Alpha;\n"},
            {"BlitPositioned", "uniform sampler2D Tex;\nuniform float Alpha;\nuniform float2 Scale;\nuniform float2 Bias;\n"},
            {"Fill", "uniform float4 Color;\n"},
            {"FillPositioned", "uniform float4 Color;\nuniform float2 Scale;\nuniform float2 Bias;\n"},
            {"BlitBlur", "uniform sampler2D Tex;\nuniform float2 PixelStep;\n"},
            {"BlitGlow", "uniform sampler2D Tex;\nuniform float2 PixelStep;\nuniform float Gamma;\n"},
            {"RadialBlur", "uniform sampler2D Tex;\nuniform float2 Offset;\nuniform float3 C;\nuniform float3 Z;\n"},
            {"BlitDrawer", "uniform sampler2D Image;\nuniform sampler2D Path;\nuniform float Time;\n"
                           "uniform bool Interleaved;\nuniform float Alpha;\n"}};
        for (const auto& s : shaders) {
            files->files[std::string("Shaders/") + s[0] + ".cg"] = s[1];
        }
        // Each row is six bytes, which makes two RGB pixels of three bytes.
        files->files["logo.png"] = Testing::Png(2, 2, PNG_COLOR_TYPE_RGB, 8, {"abcdef", "abcdef"});
        services.loading = false;
        services.running = true;
        // The two viewports differ on purpose in every number, so a result tells which one it came
        // from: a width of 1024 can only be the window's, a height of 500 only the script's.
        services.scriptViewportSize = {800, 500};
        services.windowViewportSize = {1024, 640};
        blitter.reset(new Blitter);
        services.blitter = blitter.get();
    }

    // Hides the base fixture's version to add the timeline build, after which GetMain() yields the
    // elements in the order they were written.
    DemoScript* Script(const std::string& mainloop)
    {
        DemoScript* script = ScriptFixture::Script(mainloop);
        script->BuildTimeline();
        return script;
    }

    // The last values a parameter of the device's current program received.
    std::vector<float> Values(const char* parameter)
    {
        // The cast relies on the program coming from the recording device. Another draw may switch
        // programs, so call this straight after the Run it is about.
        return static_cast<Halvex::Graphics::RecordingParameter*>(services.recordingDevice.GetProgram()->GetParameter(parameter))
            ->values;
    }

    std::string Message(const std::string& mainloop)
    {
        // The try spans loading as well as building the timeline, so a fatal error from either
        // step is returned; an exception of another type passes through and fails the test.
        try {
            Script(mainloop);
        } catch (const Fatal& f) {
            return f.message;
        }
        // A text no expected message equals, so a script that wrongly builds fails the comparison.
        return "(no failure)";
    }

    // Owned here; the services hold only a bare pointer to it.
    std::unique_ptr<Blitter> blitter;
};

} // namespace

TEST_F(OverlayTest, ImagesFadeOverTheirWindow)
{
    DemoScript* script = Script("<time from='10' to='20'><image desc='logo.png' fade='in'/></time>");
    // A straight ramp would give 0.9999 at 19.999 and miss 1 by more than the tolerance of 1e-5,
    // so the fade has to level off towards its end.
    const struct {
        float time, alpha;
    } cases[] = {{10, 0}, {15, 0.5f}, {19.999f, 1}};
    for (const auto& c : cases) {
        RunMain(script, c.time);
        EXPECT_NEAR(Values("Alpha")[0], c.alpha, 1e-5) << c.time;
    }
}

TEST_F(OverlayTest, PositionedRectanglesInOverlaySpace)
{
    DemoScript* script = Script("<image desc='logo.png' position='100, 50'/>"
                                "<target resolution='256x256' position='0, 0'/>");
    script->GetMain()[0]->Run(0, 0, 1);
    // With no size given, the image takes the whole 800 x 500 overlay space and not its own 2 x 2
    // pixels, hence a scale of 1.
    EXPECT_EQ(Values("Scale"), (std::vector<float>{1, 1}));
    // The bias is the lower left corner in a range of -1 to 1: 100 / 800 * 2 - 1 = -0.75 and 50 /
    // 500 * 2 - 1 = -0.8.
    EXPECT_EQ(Values("Bias"), (std::vector<float>{-0.75f, -0.8f}));
    script->GetMain()[1]->Run(0, 0, 1);
    // The resolution serves as the size too: 256 / 800 = 0.32 and 256 / 500 = 0.512.
    EXPECT_EQ(Values("Scale"), (std::vector<float>{0.32f, 0.512f}));
}

TEST_F(OverlayTest, FillsBlendByReplaceUnlessTheScriptSaysNone)
{
    DemoScript* script = Script("<fill color='1, 0.5, 0'/><fill blend='none' alpha='0.25'/>");
    // Samples the blend state during each draw, since reading it after the run would show only
    // what was left at the end.
    struct BlendProbe : Halvex::Graphics::Device::DrawCallListener {
        Halvex::Utils::State* state;
        std::vector<Halvex::Graphics::BlendStateDesc> seen;
        void OnDrawCall() override { seen.push_back(Halvex::Graphics::DescOf(state->CurrentBlendState())); }
    } probe;
    probe.state = &services.recordingState;
    services.recordingDevice.AddDrawCallListener(&probe);
    RunMain(script, 0);
    // The probe lives on the stack, so it has to be unregistered before it goes out of scope.
    services.recordingDevice.RemoveDrawCallListener(&probe);
    ASSERT_EQ(probe.seen.size(), 2u);
    EXPECT_TRUE(probe.seen[0].enable);
    EXPECT_EQ(probe.seen[0].sourceColor, 2);
    EXPECT_EQ(probe.seen[0].destinationColor, 3);
    EXPECT_FALSE(probe.seen[1].enable);  // what was active: nothing
    // This is the second fill, the last one drawn: its colour defaults to black, and its opacity
    // travels as the fourth component.
    EXPECT_EQ(Values("Color"), (std::vector<float>{0, 0, 0, 0.25f}));
}

// A pass that would change no pixel of any picture by half a level is not
// drawn. Alpha blending moves the picture towards what is drawn, so a dark
// fill changes a bright picture however dark it is: only no opacity at all
// is invisible. Modes that do not weigh by opacity always draw.
TEST_F(OverlayTest, PassesThatChangeNothingAreSkipped)
{
    // For added fills, colour times opacity decides: 0.1 * 0.01 * 255 is about 0.26 of a level and
    // is skipped, while 1 * 0.01 * 255 = 2.55 levels is drawn. The last two images show that an
    // image, unlike a fill, does not blend by replace unless told to.
    const struct {
        const char* element;
        int draws;
    } cases[] = {
        {"<fill color='1, 1, 1' alpha='0'/>", 0},
        {"<fill color='0, 0, 0' alpha='0'/>", 0},
        {"<fill color='0, 0, 0' alpha='0.0015'/>", 1},
        {"<fill color='0, 0, 0'/>", 1},
        {"<fill blend='replace' color='0.1, 0.1, 0.1' alpha='0.001'/>", 1},
        {"<time from='10' to='20'><fill color='0, 0, 0' fade='in'/></time>", 0},
        {"<time from='10' to='20'><fill color='0, 0, 0' fade='out'/></time>", 1},
        {"<fill blend='add' color='0, 0, 0' alpha='0.5'/>", 1},
        {"<fill blend='add' color='1, 1, 1' alpha='0.0015'/>", 0},
        {"<fill blend='add' color='0.1, 0.1, 0.1' alpha='0.01'/>", 0},
        {"<fill blend='add' color='1, 1, 1' alpha='0.01'/>", 1},
        {"<fill blend='add' color='1, 1, 1' alpha='-0.01'/>", 1},
        {"<fill blend='multiply' color='0.5, 0.5, 0.5' alpha='0'/>", 1},
        {"<fill blend='subtract' color='1, 1, 1' alpha='0'/>", 1},
        {"<fill blend='none' alpha='0'/>", 1},
        {"<image desc='logo.png' blend='replace' alpha='0'/>", 0},
        {"<image desc='logo.png' alpha='0'/>", 1},
        {"<time from='10' to='20'><fill blend='add' color='1, 1, 1' fade='in'/></time>", 0},
    };
    for (const auto& c : cases) {
        DemoScript* script = Script(c.element);
        struct Counter : Halvex::Graphics::Device::DrawCallListener {
            int draws = 0;
            void OnDrawCall() override { ++draws; }
        } counter;
        // Registered after the script is built, so only draws of the run are counted.
        services.recordingDevice.AddDrawCallListener(&counter);
        // Time 10 is the start of the timed cases' window, where a fade in has no opacity yet and
        // a fade out still has all of it.
        RunMain(script, 10);
        services.recordingDevice.RemoveDrawCallListener(&counter);
        EXPECT_EQ(counter.draws, c.draws) << c.element;
    }
}

TEST_F(OverlayTest, ChildrenOfImagesFillsAndDrawersNeverRun)
{
    DemoScript* script = Script("<image desc='logo.png'><float name='a' value='1'/></image>"
                                "<fill><float name='b' value='1'/></fill>"
                                "<imageDrawer desc='logo.png'><float name='c' value='1'/></imageDrawer>"
                                "<target><float name='d' value='1'/></target>");
    float a = 0, b = 0, c = 0, d = 0;
    script->GetFloatVariable("a")->Bind(&a);
    script->GetFloatVariable("b")->Bind(&b);
    script->GetFloatVariable("c")->Bind(&c);
    script->GetFloatVariable("d")->Bind(&d);
    RunMain(script, 0);
    // A child that ran would write 1 to its bound variable, so a sum of zero clears all three at
    // once.
    EXPECT_EQ(a + b + c, 0);
    EXPECT_EQ(d, 1);  // a target renders its children
}

TEST_F(OverlayTest, DrawersPassTheirFlagAndTime)
{
    DemoScript* script = Script("<imageDrawer desc='logo.png' alpha='0.5'/><imageDrawer desc='logo.png' path='logo.png'/>");
    auto* plain = static_cast<OverlayImageDrawer*>(script->GetMain()[0]);
    auto* pathed = static_cast<OverlayImageDrawer*>(script->GetMain()[1]);
    // Drops what was logged while the script was built, leaving only the two runs below to count.
    services.recordingDevice.log.clear();
    plain->Run(0.75f, 0, 1);
    // Without a path the drawer reveals by lines, and the Path sampler is left unset.
    EXPECT_EQ(Values("Interleaved"), (std::vector<float>{1}));
    EXPECT_EQ(Values("Time"), (std::vector<float>{0.75f}));
    EXPECT_EQ(Values("Alpha"), (std::vector<float>{0.5f}));
    EXPECT_EQ(std::count(services.recordingDevice.log.begin(), services.recordingDevice.log.end(), "SetSampler Path"), 0);
    pathed->Run(0.25f, 0, 1);
    EXPECT_EQ(Values("Interleaved"), (std::vector<float>{0}));
    // The log still includes the first drawer's run, which added none, so this one entry is the
    // second drawer's.
    EXPECT_EQ(std::count(services.recordingDevice.log.begin(), services.recordingDevice.log.end(), "SetSampler Path"), 1);
}

// A drawer's image may be any texture the proxy loads; only a plain 2D one
// is cut down to its content.
TEST_F(OverlayTest, DrawersTakeEveryTextureForm)
{
    // One pixel, the size that follows 2 x 2 in a chain of levels, for the description that lists
    // its levels with a semicolon.
    files->files["dot.png"] = Testing::Png(1, 1, PNG_COLOR_TYPE_RGB, 8, {"abc"});
    for (const char* face : {"px", "py", "pz", "nx", "ny", "nz"}) {
        files->files[std::string("sky_") + face + ".png"] = files->files["logo.png"];
    }
    for (const char* desc : {"logo.png#logo.png#logo.png#logo.png#logo.png#logo.png", "sky_*.png", "logo.png;dot.png"}) {
        DemoScript* script = nullptr;
        EXPECT_NO_THROW(script = Script(std::string("<imageDrawer desc='") + desc + "'/>")) << desc;
        // EXPECT_NO_THROW records a failure and carries on, so the script can still be null here.
        if (script) {
            EXPECT_EQ(static_cast<OverlayImageDrawer*>(script->GetMain()[0])->content, nullptr) << desc;
        }
    }
}

TEST_F(OverlayTest, BuilderMessages)
{
    const struct {
        const char* mainloop;
        const char* message;
    } cases[] = {
        {"<image/>", "Missing desc-attribute"},
        {"<imageDrawer path='logo.png'/>", "Missing desc-attribute"},
        {"<fill fade='sideways'/>", "Invalid Fade Mode"},
        {"<image desc='logo.png' blend='screen'/>", "Invalid Blend Mode"},
        {"<image desc='missing.png'/>", "The following asset could not be loaded: missing.png\n"
                                        "Texture2DLoader: The following asset could not be loaded: missing.png\n"
                                        "PNGLoader: Not a PNG file\nJPEGLoader: Not a JPG file\n\n"
                                        "TextureCubeLoader: Wildchar (*) not found in filename\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Message(c.mainloop), c.message) << c.mainloop;
    }
    // Neither element states a size, and their defaults differ: the target takes the window's
    // viewport, the fill the script's.
    DemoScript* script = Script("<target/><fill/>");
    auto* target = static_cast<OverlayTarget*>(script->GetMain()[0]);
    EXPECT_EQ(target->target->GetWidth(), 1024);  // the window viewport
    EXPECT_EQ(target->size[0], 1024);
    EXPECT_FALSE(target->positioned);
    EXPECT_EQ(static_cast<OverlayFill*>(script->GetMain()[1])->size[1], 500);  // the overlay space
}
