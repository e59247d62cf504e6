/*
 * Runs the filters against a recording device that draws nothing but logs calls and keeps
 * parameter values, so the tests can check pass counts, shader constants, bound targets and
 * blending exactly. Probes appended to a filter note what is bound while the filter draws its
 * children, and a pass probe on the blitter notes the state at the end of each pass. The fixture
 * supplies the services and a blitter that the filters use, and most checks read the log or the
 * probes after a call to Run.
 */
#include "torvu/filters/Blur.h"
#include "torvu/filters/DepthOfField.h"
#include "torvu/filters/Glow.h"
#include "torvu/filters/MotionBlur.h"
#include "torvu/filters/RadialBlur.h"
#include "torvu/render/Blitter.h"
#include "torvu/script/DemoScript.h"
#include "torvu/services/FatalError.h"
#include "tests/support/Expect.h"
#include "tests/support/ScriptFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Torvu;
using Halvex::Graphics::Surface;

namespace {

using Testing::Fatal;

// The toolkit's programs as the recording device reads them: their uniforms.
void AddToolkitShaders(Testing::MapFileSystem* files)
{
    // Only declarations are needed, since no shader is run here. The names matter: tests look up
    // C, Z, N and Focus by name, and a RadialBlur.cg without Offset makes the Blitter's
    // constructor report a fatal error.
    files->files["Shaders/Blit.cg"] = "uniform sampler2D Tex;\nuniform float Alpha;\n";
    files->files["Shaders/BlitPositioned.cg"] =
        "uniform sampler2D Tex;\nuniform float Alpha;\nuniform float2 Scale;\nuniform float2 Bias;\n";
    files->files["Shaders/Fill.cg"] = "uniform float4 Color;\n";
    files->files["Shaders/FillPositioned.cg"] = "uniform float4 Color;\nuniform float2 Scale;\nuniform float2 Bias;\n";
    files->files["Shaders/BlitBlur.cg"] = "uniform sampler2D Tex;\nuniform float2 PixelStep;\n";
    files->files["Shaders/BlitAdded.cg"] = "uniform sampler2D Tex;\nuniform sampler2D Added;\n";
    files->files["Shaders/BlitGlow.cg"] = "uniform sampler2D Tex;\nuniform float2 PixelStep;\nuniform float Gamma;\n";
    files->files["Shaders/RadialBlur.cg"] =
        "uniform sampler2D Tex;\nuniform float2 Offset;\nuniform float3 C;\nuniform float3 Z;\nuniform float N;\n";
    files->files["Shaders/DepthOfField.cg"] =
        "uniform float2 PixelStep;\nuniform float Focus;\nuniform sampler2D Tex;\nuniform sampler2D Depth;\n";
}

// Records, while it runs, what the device has bound.
class TargetProbe : public TimelineElement {
public:
    void Run(float, float, float) override
    {
        Halvex::Graphics::Device* device = Services::Current()->GetDevice();
        // A null entry stands for the default target, so colors and viewports stay in step, one
        // entry for each run.
        colors.push_back(device->GetColorBufferCount() ? device->GetColorBuffer(0) : nullptr);
        int x, y, w, h;
        device->GetViewport(&x, &y, &w, &h);
        viewports.push_back({x, y, w, h});
    }
    void RunCustom(float, float, float) override { ++customRuns; }
    std::vector<Surface*> colors;
    std::vector<std::vector<int>> viewports;
    int customRuns = 0;
};

class FilterTest : public Testing::ScriptFixture {
protected:
    FilterTest()
    {
        AddToolkitShaders(files);
        services.loading = false;
        services.running = true;
        services.windowViewportSize = {320, 180};
        // The shader files must be in place before this, because the constructor already checks
        // the programs' parameters.
        blitter.reset(new Blitter);
        services.blitter = blitter.get();
    }

    // Also builds the timeline, so a test can go straight to the elements in GetMain.
    DemoScript* Script(const std::string& mainloop)
    {
        DemoScript* script = ScriptFixture::Script(mainloop);
        script->BuildTimeline();
        return script;
    }

    std::vector<std::string>& Log() { return services.recordingDevice.log; }
    // Compares whole lines, so a count for "SetFloat Focus" leaves out lines with anything before
    // or after it. It covers everything since the log was last cleared.
    int Count(const std::string& line) { return int(std::count(Log().begin(), Log().end(), line)); }

    // As a member of the derived class it is destroyed before the base's services, which hold only
    // a plain pointer to it.
    std::unique_ptr<Blitter> blitter;
};

} // namespace

TEST_F(FilterTest, NestedFiltersSaveAndRestoreTheTargets)
{
    // An offset viewport unlike any filter's size, so that a restored one can't be mistaken for
    // one set by a bind.
    services.recordingDevice.SetViewport(10, 20, 300, 160);
    Filters::Blur blur(320, 180);
    Filters::Glow glow(160, 90, 320, 180);
    TargetProbe inner, outer;
    glow.Append(&inner);
    blur.Append(&glow);
    // Appended after the glow, so it runs once the glow has given up its own target but while the
    // blur's is still bound.
    blur.Append(&outer);
    blur.Run(1, 0, 2);
    // Inside the glow its scene target is current; after it the blur's target is again.
    ASSERT_EQ(inner.colors.size(), 1u);
    EXPECT_EQ(inner.colors[0], glow.sceneTarget->colorSurfaces[0]);
    EXPECT_EQ(outer.colors[0], blur.target->colorSurfaces[0]);
    // Back on the default targets, the saved viewport is put back; inner binds had the target's size.
    int x, y, w, h;
    services.recordingDevice.GetViewport(&x, &y, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{10, 20, 300, 160}));
    EXPECT_EQ(outer.viewports[0], (std::vector<int>{0, 0, 320, 180}));
    // Zero means that each bind during the run was matched by an unbind.
    EXPECT_EQ(Framebuffer::GetStackDepth(), 0);
    EXPECT_EQ(services.recordingDevice.GetColorBufferCount(), 0);
}

// An element that throws inside nested filters leaves them bound; the scope
// the frame loop keeps puts the targets back as it found them.
TEST_F(FilterTest, AThrowInsideFiltersUnwindsTheTargets)
{
    services.recordingDevice.SetViewport(10, 20, 300, 160);
    Filters::Blur blur(320, 180);
    Filters::Glow glow(160, 90, 320, 180);
    struct Thrower : TimelineElement {
        void Run(float, float, float) override { throw Halvex::Exception("broken"); }
    } thrower;
    glow.Append(&thrower);
    blur.Append(&glow);
    try {
        // Must be made before the run and inside the try block: the throw then destroys it on the
        // way to the handler, and the checks below see the targets already restored.
        FramebufferScope scope;
        blur.Run(1, 0, 2);
        // Reached only if the exception was swallowed on its way out through the two filters.
        ADD_FAILURE();
    } catch (const Halvex::Exception&) {
    }
    EXPECT_EQ(Framebuffer::GetStackDepth(), 0);
    EXPECT_FALSE(blur.target->IsBound());
    EXPECT_FALSE(glow.sceneTarget->IsBound());
    EXPECT_EQ(services.recordingDevice.GetColorBufferCount(), 0);
    int x, y, w, h;
    services.recordingDevice.GetViewport(&x, &y, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{10, 20, 300, 160}));
}

TEST_F(FilterTest, BlurBelowATenthDrawsUnfiltered)
{
    Filters::Blur blur(64, 64);
    // Under 0.1 the blur binds no target of its own, so the probe draws straight to the default
    // one.
    blur.factor = 0.05f;
    TargetProbe probe;
    blur.Append(&probe);
    Log().clear();
    blur.Run(0, 0, 1);
    EXPECT_EQ(probe.colors[0], nullptr);
    EXPECT_EQ(Count("SetRenderTargets(1)"), 0);
    blur.factor = 1;
    blur.passes = 3;
    blur.Run(0, 0, 1);
    // The log still holds the first run too, so a count of exactly three also shows that the
    // unfiltered run set no PixelStep.
    EXPECT_EQ(Count("SetFloat2 PixelStep"), 3);
}

TEST_F(FilterTest, GlowPassCounts)
{
    // Pairs of requested passes and glow passes expected: one fewer than requested, but at least
    // one. With 5 requested there are 4, and the final additive glow brings the Gamma count to 5.
    for (auto c : {std::pair<int, int>{1, 1}, {2, 1}, {3, 2}, {5, 4}}) {
        Filters::Glow glow(64, 64, 64, 64);
        glow.passes = c.first;
        Log().clear();
        glow.Run(0, 0, 1);
        // The glow passes, then the final additive glow.
        EXPECT_EQ(Count("SetFloat Gamma"), c.second + 1) << c.first;
    }
}

TEST_F(FilterTest, RadialBlurRaisesItsConstantsEachPass)
{
    // A target of the filter's size takes the last pass itself.
    services.recordingDevice.SetViewport(0, 0, 64, 64);
    // With the sizes equal no blit follows the last pass, so the device's current program after
    // the run is still the radial blur's.
    Filters::RadialBlur radial(64, 64);
    radial.passes = 2;
    Log().clear();
    radial.Run(0, 0, 1);
    auto* program = services.recordingDevice.GetProgram();
    // Parameters keep the values set last, so after a run these show the constants of its final
    // pass.
    auto* c = static_cast<Halvex::Graphics::RecordingParameter*>(program->GetParameter("C"));
    auto* z = static_cast<Halvex::Graphics::RecordingParameter*>(program->GetParameter("Z"));
    auto* n = static_cast<Halvex::Graphics::RecordingParameter*>(program->GetParameter("N"));
    EXPECT_EQ(Count("SetFloat3 C"), 2);
    // The second pass uses the fourth powers of the defaults: 0.96 to the fourth is about 0.8493,
    // and 1.04 to the fourth about 1.1699.
    EXPECT_FLOAT_EQ(c->values[0], 0.84934646f);
    EXPECT_FLOAT_EQ(z->values[0], 1.1698583f);
    EXPECT_FLOAT_EQ(c->values[1], 0.84934646f * 0.84934646f);
    const float c2 = 0.84934646f * 0.84934646f;
    // N scales the four weights 1, c, c squared and c cubed to add up to one. Their sum is (1 -
    // c^4) / (1 - c), about 3.183 here, which makes N about 0.314.
    EXPECT_FLOAT_EQ(n->values[0], (1 - 0.84934646f) / (1 - c2 * c2));
    // A single pass leaves the defaults unraised, which shows that the powers come from the pass
    // number and not from a change to the filter's own c and z.
    radial.passes = 1;
    radial.Run(0, 0, 1);
    EXPECT_FLOAT_EQ(c->values[0], 0.96f);
    EXPECT_FLOAT_EQ(z->values[0], 1.04f);
}

// Every filter's last pass: into a target more than twice the filter's size
// it runs at the filter's size, unblended, into one of the filter's own
// buffers, and a blit carries it over with the target's blending; into a
// target of about the filter's size it draws there itself. The glows, when
// the target is not blended, copy their picture and add the glow in one pass.
TEST_F(FilterTest, TheLastPassRunsAtTheFiltersSizeIntoALargerTarget)
{
    struct Pass {
        std::string what;
        Surface* color;
        bool blending;
    };
    struct Passes : PassProbe {
        void Begin() override {}
        // Looks at the device before the next pass can change it. A null colour means the default
        // target.
        void End(const char* what, bool) override
        {
            Halvex::Graphics::Device* device = Services::Current()->GetDevice();
            log.push_back({what, device->GetColorBufferCount() ? device->GetColorBuffer(0) : nullptr,
                           Services::Current()->GetState()->GetBlending().enable});
        }
        std::vector<Pass> log;
    } passes;
    blitter->SetProbe(&passes);
    struct Case {
        const char* filter;
        const char* lastPass;
        bool glows;  // ends by adding a glow to its picture
    };
    const Case cases[] = {{"blur", "blur", false},
                          {"radialBlur", "radial blur", false},
                          {"depthOfField", "depth of field", false},
                          {"glow", "glow", true},
                          {"motionBlur", "glow", true}};
    for (const Case& c : cases) {
        // The filters are 64 wide. 320 is more than twice that, and more than twice the motion
        // blur's 128-wide buffers as well, so it takes the extra blit; 80 is below both limits and
        // is drawn to directly.
        for (const int viewport : {320, 80}) {
            for (const bool blended : {false, true}) {
                SCOPED_TRACE(std::string(c.filter) + " into a target " + std::to_string(viewport) + " wide" +
                             (blended ? ", blended" : ""));
                std::unique_ptr<TimelineElementArray> filter;
                const std::string name = c.filter;
                if (name == "blur") {
                    filter.reset(new Filters::Blur(64, 36));
                } else if (name == "radialBlur") {
                    filter.reset(new Filters::RadialBlur(64, 36));
                } else if (name == "depthOfField") {
                    filter.reset(new Filters::DepthOfField(64, 36));
                } else if (name == "glow") {
                    filter.reset(new Filters::Glow(64, 36, 64, 36));
                } else {
                    filter.reset(new Filters::MotionBlur(64, 36));
                }
                services.recordingDevice.SetViewport(0, 0, viewport, viewport * 9 / 16);
                if (blended) {
                    services.recordingState.EnableBlending(2, 3);
                }
                passes.log.clear();
                filter->Run(0, 0, 1);
                // Puts the shared state back, so the next case starts unblended unless it asks for
                // blending itself.
                services.recordingState.DisableBlending();
                ASSERT_FALSE(passes.log.empty());
                // The motion blur switches blending off while it builds its trail.
                const bool outer = blended && name != "motionBlur";
                const Pass& last = passes.log.back();
                // Whichever path is taken, the picture must end up in the target that was current
                // before the filter ran.
                EXPECT_EQ(last.color, nullptr);
                if (viewport == 80) {
                    // Drawn directly, the filter's own pass is the last one. An unblended blur
                    // expects blending off here, an unblended glow expects it on.
                    EXPECT_EQ(last.what, c.lastPass);
                    // The glows add theirs; the others take the target's blending.
                    EXPECT_EQ(last.blending, outer || c.glows);
                    continue;
                }
                ASSERT_GE(passes.log.size(), 2u);
                // Into the larger target the carrying blit comes last, so the filter's own final
                // pass is the one before it.
                const Pass& before = passes.log[passes.log.size() - 2];
                EXPECT_EQ(before.what, c.lastPass);
                ASSERT_NE(before.color, nullptr);
                EXPECT_EQ(before.color->GetWidth(), name == "motionBlur" ? 128 : 64);
                EXPECT_FALSE(before.blending);
                // The motion blur takes this branch in both of its cases, since outer is false for
                // it; the glow takes it only when unblended.
                if (c.glows && !outer) {
                    EXPECT_EQ(last.what, "blit added");
                    EXPECT_FALSE(last.blending);
                } else {
                    EXPECT_EQ(last.what, "blit");
                    // A glow gets here only with outer set, so blending is expected exactly when
                    // the target's own was on.
                    EXPECT_EQ(last.blending, outer || c.glows);
                }
            }
        }
    }
    // The probe is local to this test while the blitter belongs to the fixture and outlives it, so
    // it must be detached first.
    blitter->SetProbe(nullptr);
}

TEST_F(FilterTest, EqualResolutionsGetTheirOwnFramebuffers)
{
    Filters::Blur a(100, 50), b(100, 50);
    EXPECT_NE(a.target, b.target);
    // Two blurs of one size must count as two framebuffers. Sharing one would let a nested blur
    // draw over the picture of the blur around it.
    EXPECT_EQ(blitter->GetFramebufferCount(), 2);
    Filters::MotionBlur motion(100, 50);
    EXPECT_NE(motion.sceneTarget, a.target);
    EXPECT_EQ(motion.history[0]->GetWidth(), 128);
}

TEST_F(FilterTest, DepthOfFieldRunsTheCustomPassAndEndsOnTheViewersFocus)
{
    Filters::DepthOfField dof(64, 64);
    dof.focus = 0.9f;
    dof.passes = 2;
    TargetProbe probe;
    dof.Append(&probe);
    dof.Run(0, 0, 1);
    EXPECT_EQ(probe.customRuns, 1);
    auto* focus = static_cast<Halvex::Graphics::RecordingParameter*>(dof.program.Get()->GetParameter("Focus"));
    // The last pass takes finalFocus, left at its default of 0.5 here, and not the 0.9 given as
    // focus. The parameter holds only the latest value, so the count of two below is what shows
    // that both passes set it.
    EXPECT_EQ(focus->values[0], 0.5f);
    EXPECT_EQ(Count("SetFloat Focus"), 2);
    // With this key held for a frame of half a second, the focus moves from 0.5 to 0.6 and the new
    // value is printed.
    services.keysDown[85] = true;
    services.frameDelta = 0.5f;
    // Capturing has to start before the run, and fetching the text ends it.
    testing::internal::CaptureStdout();
    dof.Run(0, 0, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Focus: 0.600000\n");
    EXPECT_FLOAT_EQ(focus->values[0], 0.6f);
}

TEST_F(FilterTest, ScriptElementsReadTheirAttributes)
{
    DemoScript* script = Script("<float name='amount' value='0.5'/>"
                                "<blur resolution='160x90' passes='2' factor='amount'/>"
                                "<radialBlur passes='3' c='0.9' z='1.1' offset='0.25, -0.5'/>"
                                "<glow resolution='80x45' targetResolution='320x180' gamma='2'/>"
                                "<depthOfField resolution='64' focus='0.3'/><motionBlur/>");
    const auto& main = script->GetMain();
    // The float element counts too, so the filters sit at 1 to 5 in script order. The static casts
    // below rely on that order and check nothing themselves.
    ASSERT_EQ(main.Count(), 6);
    // Runs the float element, so that amount has its value of 0.5 before the blur's factor, which
    // names it, is read.
    main[0]->Run(0, 0, 1);
    auto* blur = static_cast<Filters::Blur*>(main[1]);
    EXPECT_EQ(blur->passes, 2);
    EXPECT_EQ(blur->factor, 0.5f);
    EXPECT_EQ(blur->target->GetWidth(), 160);
    auto* radial = static_cast<Filters::RadialBlur*>(main[2]);
    EXPECT_EQ(radial->passes, 3);
    EXPECT_FLOAT_EQ(radial->c, 0.9f);
    EXPECT_FLOAT_EQ(radial->z, 1.1f);
    EXPECT_EQ(radial->offset[0], 0.25f);
    EXPECT_EQ(radial->offset[1], -0.5f);
    EXPECT_EQ(radial->target->GetWidth(), 320);  // the window viewport by default
    auto* glow = static_cast<Filters::Glow*>(main[3]);
    EXPECT_EQ(glow->glowTarget->GetHeight(), 45);
    EXPECT_EQ(glow->sceneTarget->GetWidth(), 320);
    EXPECT_EQ(glow->gamma, 2);
    auto* dof = static_cast<Filters::DepthOfField*>(main[4]);
    // A resolution given as a single number serves for the height as well.
    EXPECT_EQ(dof->depthTarget->GetHeight(), 64);
    EXPECT_FLOAT_EQ(dof->focus, 0.3f);
}

TEST(Blitter, RadialBlurWithoutOffsetIsFatal)
{
    // Uses plain services because the fixture would already have built a blitter from the complete
    // shaders.
    Testing::TestServices services;
    Testing::MapFileSystem* files = new Testing::MapFileSystem;
    AddToolkitShaders(files);
    // Replaces the full declaration list with one that lacks Offset, the parameter under test.
    files->files["Shaders/RadialBlur.cg"] = "uniform sampler2D Tex;\n";
    Halvex::Utils::Assets::Proxy proxy(files, &services.recordingDevice, nullptr, nullptr);
    // The constructor below takes no arguments and reaches the shader files through the current
    // services, so the proxy must be set first.
    services.proxy = &proxy;
    // Turns the fatal error into an exception the test can catch. The previous handler is kept and
    // put back at the end, so later tests don't inherit this one.
    FatalErrorHandler previous = SetFatalErrorHandler(Testing::ThrowFatal);
    try {
        Blitter blitter;
        ADD_FAILURE();
    } catch (const Fatal& f) {
        EXPECT_EQ(f.message, "Invalid LOLZOR");
        EXPECT_EQ(f.caption, "RadialBlur.cg");
    }
    SetFatalErrorHandler(previous);
    files->Release();
}
