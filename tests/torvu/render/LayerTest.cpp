/*
 * Checks how a script builds, loads and runs layers, and how the layer helpers fade, blend, pose
 * and draw. The script tests share one path: register a layer under a name, call BuildTimeline(),
 * which loads the layer and runs it once, then run frames with RunMain() and read what the probe
 * layers recorded. Registration comes before the build, because a name the build cannot find is a
 * fatal error. Such errors arrive as Testing::Fatal, with a message and a caption to compare. The
 * drawing tests put a scene into the fixture's file map, load it through the proxy and inspect the
 * recording device.
 */
#include "torvu/render/LayerUtils.h"
#include "torvu/script/CameraEditor.h"
#include "torvu/script/DemoScript.h"
#include "torvu/services/FatalError.h"
#include "halvex/addons/SuperShader.h"
#include "halvex/assets/Scene.h"
#include "halvex/utils/Exception.h"
#include "tests/support/Expect.h"
#include "tests/support/ScriptFixture.h"
#include "tools/hgm/Shapes.h"
#include "tools/hsg/HsgWriter.h"

#include <gtest/gtest.h>

#include <memory>

#include <cstdlib>

using namespace Torvu;
using Halvex::Utils::Matrix4;
using Halvex::Utils::String;
using Halvex::Utils::Vector3t;

namespace {

using Testing::Fatal;

// Counts its loads and runs, and records the value the script writes into `level`.
class CountingLayer : public Layer {
public:
    void Load() override
    {
        // Counted before the throw, so a failed attempt still shows up as a load.
        ++loads;
        if (failLoad) {
            throw Halvex::Exception("no such mesh");
        }
    }
    void Run(float time, float start, float end) override
    {
        ++runs;
        // The base class runs the children, which may write a variable bound to `level`. Recording
        // must come after it, or `levels` would hold the value left by the previous run.
        TimelineElementArray::Run(time, start, end);
        levels.push_back(level);
    }
    int loads = 0, runs = 0;
    bool failLoad = false;
    float level = 0;
    std::vector<float> levels;
};

// Records, at each run, the camera the shared transform holds.
class ViewProbe : public Layer {
public:
    // The base Run() is not called, so a probe ignores its children. Its place in the script
    // decides which camera it sees.
    void Run(float, float, float) override { views.push_back(Services::Current()->GetTransform()->GetView()); }
    std::vector<Matrix4> views;
};

class LayerTest : public Testing::ScriptFixture {
protected:
    LayerTest()
    {
        services.loading = false;
        services.running = true;
    }
};

} // namespace

// A layer is one shared instance, so a script can place it under itself,
// directly or through a block; running it would recurse without end.
TEST_F(LayerTest, ALayerInsideItselfIsRefused)
{
    // The message names the element placed directly under the outer layer, not the innermost one
    // that closes the loop. In the last row the block is run inside a time element, and it is the
    // time element that gets reported.
    const struct {
        const char* mainloop;
        const char* message;
    } cases[] = {
        {"<layer name='fx'><layer name='fx'/></layer>", "Element placed inside itself: <layer fx>"},
        {"<layer name='fx'><time><time from='1'><layer name='fx'/></time></time></layer>",
         "Element placed inside itself: <time>"},
        {"<block name='b'><layer name='fx'/></block><layer name='fx'><run block='b'/></layer>",
         "Element placed inside itself: <run b>"},
        {"<block name='b'><layer name='fx'/></block><layer name='fx'><time><run block='b'/></time></layer>",
         "Element placed inside itself: <time>"},
    };
    for (const auto& c : cases) {
        // Each row needs a fresh layer, because children are added to the instance itself and
        // would carry over into the next script.
        CountingLayer layer;
        DemoScript* script = Script(c.mainloop);
        script->RegisterLayer("fx", &layer);
        try {
            script->BuildTimeline();
            ADD_FAILURE() << c.mainloop;
        } catch (const Testing::Fatal& f) {
            EXPECT_EQ(f.message, c.message) << c.mainloop;
            EXPECT_EQ(f.caption, "DemoScript Parser") << c.mainloop;
        }
    }
    // The same layer beside itself, or a block run twice, is no cycle.
    CountingLayer layer;
    DemoScript* script = Script("<block name='b'><float name='x' value='1'/></block>"
                                "<layer name='fx'><run block='b'/><run block='b'/></layer><layer name='fx'/>");
    script->RegisterLayer("fx", &layer);
    script->BuildTimeline();
    // The two placements of the layer count; the block definition adds nothing to the main list.
    EXPECT_EQ(script->GetMain().Count(), 2);
}

TEST_F(LayerTest, ALayerNamedTwiceLoadsOnceAndRunsBothChildLists)
{
    CountingLayer layer;
    DemoScript* script = Script("<layer name='fx'><float name='a' value='1'/></layer>"
                                "<time from='0' to='10'><layer name='fx'><float name='b' value='2'/></layer></time>");
    script->RegisterLayer("fx", &layer);
    EXPECT_FALSE(script->IsLayerLoaded(&layer));
    script->BuildTimeline();
    EXPECT_EQ(layer.loads, 1);
    EXPECT_EQ(layer.runs, 1);  // the warm-up
    EXPECT_TRUE(script->IsLayerLoaded(&layer));
    // Both placements feed the one shared instance, so its list holds `a` from the first and `b`
    // from the second.
    ASSERT_EQ(layer.children.Count(), 2);
    RunMain(script, 5);
    // Time 5 lies in the 0 to 10 window, so the frame runs the layer at the top level and again
    // inside the window: 1 warm-up + 2 = 3.
    EXPECT_EQ(layer.runs, 3);

    // The script's variables reach a layer's fields through its children.
    CountingLayer bound;
    DemoScript* second = Script("<layer name='fx'><float name='lvl' value='0.25'/></layer>");
    second->RegisterLayer("fx", &bound);
    // The variable may be asked for before the build; the element built later writes to the same
    // one, and the binding passes the value on to the field.
    second->GetFloatVariable("lvl")->Bind(&bound.level);
    second->BuildTimeline();
    RunMain(second, 1);
    EXPECT_EQ(bound.levels.back(), 0.25f);
}

TEST_F(LayerTest, LoadFailuresAndUnknownNames)
{
    CountingLayer broken;
    broken.failLoad = true;
    DemoScript* script = Script("<layer name='slime'/>");
    script->RegisterLayer("slime", &broken);
    try {
        script->BuildTimeline();
        ADD_FAILURE() << "the failing load went unreported";
    } catch (const Fatal& f) {
        // The text of the exception thrown by Load() comes through unchanged, and the caption adds
        // which layer failed.
        EXPECT_EQ(f.message, "no such mesh");
        EXPECT_EQ(f.caption, "Error Loading Layer: slime");
    }
    try {
        Script("<layer name='nobody'/>")->BuildTimeline();
        ADD_FAILURE();
    } catch (const Fatal& f) {
        EXPECT_EQ(f.message, "Not a layer: nobody");
        EXPECT_EQ(f.caption, "DemoScript Parser");
    }
}

TEST(LayerUtils, BlendOperandsAndFades)
{
    // The row number is the blend mode. Rows 1 to 4 are the pairs that the script names add,
    // replace, multiply and subtract must give in DemoScriptTest.
    const int expected[5][2] = {{0, 1}, {2, 1}, {2, 3}, {8, 0}, {9, 5}};
    for (int mode = 0; mode < 5; ++mode) {
        // Neither -1 appears in the table, so an operand the function leaves unwritten fails the
        // comparison.
        int source = -1, destination = -1;
        GetBlendOperands(mode, &source, &destination);
        EXPECT_EQ(source, expected[mode][0]) << mode;
        EXPECT_EQ(destination, expected[mode][1]) << mode;
    }
    int s, d;
    // The table ends at mode 4, so 5 is the first value past the range.
    EXPECT_EQ(Testing::ThrownMessage([&] { GetBlendOperands(5, &s, &d); }), "GetBlendOperands(): Invalid blend mode");

    // The window is 10 to 20. FadeIn at 15 gives (15 - 10) / (20 - 10) = 0.5, while FadeInOut
    // reaches its peak of 1 at that midpoint and is back to 0 at 20.
    const struct {
        float (*fade)(float, float, float);
        float t, expected;
    } fades[] = {{FadeIn, 10, 0},      {FadeIn, 15, 0.5f}, {FadeIn, 20, 1},     {FadeOut, 10, 1},
                 {FadeOut, 20, 0},     {FadeInOut, 10, 0}, {FadeInOut, 15, 1},  {FadeInOut, 20, 0}};
    for (const auto& f : fades) {
        EXPECT_NEAR(f.fade(f.t, 10, 20), f.expected, 1e-6) << f.t;
    }
    // A window of no length would make the fade divide 0 by 0; the result has to be 1 instead.
    EXPECT_EQ(FadeIn(3, 3, 3), 1);
    EXPECT_EQ(FadeInOut(3, 3, 3), 1);
    EXPECT_EQ(FadeFactor(FadeNone, 12, 10, 20), 1);
}

TEST(LayerUtils, RandomVectorTakesZThenYThenX)
{
    // The Windows C library's sequence: from seed 1 it starts 41, 18467, 6334.
    SeedRandom(1);
    EXPECT_EQ(Random(), 41);
    EXPECT_EQ(Random(), 18467);
    EXPECT_EQ(Random(), 6334);
    SeedRandom(7);
    // Declarators in one declaration are evaluated from left to right, so z takes the first
    // number, y the second and x the third. The scaling maps 0 to -1 and 32767 to 1.
    const float z = Random() / 32767.0f * 2 - 1, y = Random() / 32767.0f * 2 - 1, x = Random() / 32767.0f * 2 - 1;
    // Seeding again replays the same three numbers, so the vector can be compared exactly, with no
    // tolerance.
    SeedRandom(7);
    const Vector3t<float> v = RandomVector();
    EXPECT_EQ(v, Vector3t<float>(x, y, z));
    for (int i = 0; i < 1000; ++i) {
        const Vector3t<float> r = RandomVector();
        EXPECT_TRUE(r.x >= -1 && r.x <= 1 && r.y >= -1 && r.y <= 1 && r.z >= -1 && r.z <= 1);
    }
}

TEST(LayerUtils, UpdateScenePosesSiblingsWithTheParentAndChildrenWithTheirOwn)
{
    using Halvex::Utils::SceneGraph::Animation;
    using Halvex::Utils::SceneGraph::Node;
    using Halvex::Utils::SceneGraph::Transformation;
    Node root;
    Node* a = new Node(&root);
    Node* b = new Node(&root);
    Node* c = new Node(a);
    root.AppendChild(a);
    root.AppendChild(b);
    a->AppendChild(c);
    const float one[3] = {1, 0, 0}, two[3] = {0, 2, 0};
    a->transformations.Add(new Transformation(new Animation(3, one), Transformation::TypeTranslate, 1));
    b->transformations.Add(new Transformation(new Animation(3, two), Transformation::TypeTranslate, 1));
    c->transformations.Add(new Transformation(new Animation(3, two), Transformation::TypeTranslate, 1));
    const Matrix4 base = Matrix4::Translation(0, 0, 5);
    // Starting at `a` also poses its sibling `b`. Both start from `base`, so `a` lands at (1, 0,
    // 0) + (0, 0, 5) and `b` at (0, 2, 0) + (0, 0, 5).
    UpdateScene(a, &base, 0);
    EXPECT_EQ(a->GetWorldPosition(), Vector3t<float>(1, 0, 5));
    EXPECT_EQ(b->GetWorldPosition(), Vector3t<float>(0, 2, 5));
    // The child starts from its parent's result, not from `base`: (1, 0, 5) + (0, 2, 0) = (1, 2,
    // 5).
    EXPECT_EQ(c->GetWorldPosition(), Vector3t<float>(1, 2, 5));
}

TEST_F(LayerTest, DrawSceneUsesTheReflectiveTextureForEnvironmentMapping)
{
    // The source has to declare DiffuseMap, because the test looks that parameter up by name in
    // the recorded program.
    files->files["SuperShader.cg"] = "uniform sampler2D DiffuseMap;\nuniform float4 DiffuseColor;\n";
    files->files["shiny.png"] = files->files["dull.png"] = "";
    Halvex::AddOns::SuperShader shader(&proxy);
    services.superShader = &shader;
    Tools::HsgScene s;
    s.meshes = {{"Ball", "ball", Tools::Sphere(1, 4, 2).Build()}};
    Tools::HsgMaterial chrome;
    chrome.id = "Chrome";
    s.materials = {chrome};
    s.nodes = {{"N", "n", "", {}, {{"Ball", "Chrome"}}}};
    const std::vector<unsigned char> bytes = Tools::WriteHsg(s);
    // Built from a pair of iterators so that zero bytes in the binary scene are kept; a C string
    // would end at the first one.
    files->files["ball.hsg"] = std::string(bytes.begin(), bytes.end());
    Halvex::Utils::Assets::Scene* scene = proxy.LoadScene("ball.hsg", nullptr);
    Halvex::Graphics::Texture* diffuse =
        services.recordingDevice.CreateTexture2D(2, 2, Halvex::Graphics::PixelFormatR8G8B8A8, false);
    Halvex::Graphics::Texture* reflective =
        services.recordingDevice.CreateTexture2D(2, 2, Halvex::Graphics::PixelFormatR8G8B8A8, false);
    // The material gets both textures, so the result shows which one wins. The test then gives up
    // its own references and uses the pointers for comparison alone.
    scene->materials["Chrome"]->SetTexture("diffuse", diffuse);
    scene->materials["Chrome"]->SetTexture("reflective", reflective);
    diffuse->Release();
    reflective->Release();

    // Posing comes before drawing, so that the nodes hold their world matrices for time 0 when the
    // walk reaches them.
    UpdateScene(scene->root.GetFirstChild(), &services.recordingTransform.GetWorld(), 0);
    DrawScene(scene->root.GetFirstChild());
    auto* map = static_cast<Halvex::Graphics::RecordingParameter*>(services.recordingDevice.GetProgram()->GetParameter("DiffuseMap"));
    ASSERT_EQ(map->textures.size(), 1u);
    EXPECT_EQ(map->textures[0], reflective);
    // The std::string on the right makes this a comparison of text, not of pointers.
    EXPECT_NE(shader.GetDefines().CStr(), std::string());
    // After the walk the maps and the environment flag are cleared again.
    EXPECT_EQ(shader.diffuseMap, nullptr);
    EXPECT_FALSE(shader.environmentMapping);
    EXPECT_EQ(shader.GetProgramCount(), 1);
}

// A scene of a few hundred thousand siblings is drawn and posed without
// recursing once per sibling (which ran out of stack).
TEST_F(LayerTest, AWideSceneDrawsEveryBatch)
{
    Tools::HsgScene s;
    s.meshes = {{"Ball", "ball", Tools::Sphere(1, 4, 2).Build()}};
    s.nodes = {{"A", "a", "", {}, {{"Ball", ""}}}, {"B", "b", "", {}, {{"Ball", ""}}}};
    const std::vector<unsigned char> bytes = Tools::WriteHsg(s);
    files->files["wide.hsg"] = std::string(bytes.begin(), bytes.end());
    Halvex::Utils::Assets::Scene* scene = proxy.LoadScene("wide.hsg", nullptr);
    // The added nodes carry no batches. They lengthen the sibling list without adding draws.
    for (int i = 0; i < 300000; ++i) {
        scene->root.AppendChild(new Halvex::Utils::SceneGraph::Node(&scene->root));
    }
    UpdateScene(scene->root.GetFirstChild(), &services.recordingTransform.GetWorld(), 0);
    files->files["SuperShader.cg"] = "uniform float4 DiffuseColor;\n";
    Halvex::AddOns::SuperShader shader(&proxy);
    shader.Apply();
    // Drops what was logged while loading and applying the shader, so that the count covers the
    // drawing walk alone.
    services.recordingDevice.log.clear();
    DrawSceneGeometry(scene->root.GetFirstChild());
    int draws = 0;
    for (const std::string& call : services.recordingDevice.log) {
        // Searching backwards from position 0 can match only at the start, so this adds 1 for a
        // call that begins with the name and 0 otherwise.
        draws += call.rfind("DrawIndexed", 0) == 0;
    }
    EXPECT_EQ(draws, 2);
}

TEST_F(LayerTest, CamerasApplyTheirValuesInFrameOrder)
{
    // The probes stand around the two cameras, so each records the view left by the elements
    // before it.
    ViewProbe before, between, after;
    DemoScript* script = Script("<layer name='before'/><camera/><layer name='between'/>"
                                "<camera><float3 name='position' value='0, 0, 10'/><float name='perspective.z' value='2'/>"
                                "<float3 name='target' value='0, 0, 0'/><float3 name='up' value='0, 1, 0'/></camera>"
                                "<layer name='after'/>");
    script->RegisterLayer("before", &before);
    script->RegisterLayer("between", &between);
    script->RegisterLayer("after", &after);
    script->BuildTimeline();
    CameraEditor* editor = script->GetCameraEditor();
    ASSERT_NE(editor, nullptr);
    RunMain(script, 1);
    // The first camera applies the defaults: eye at the origin towards -y, up +z.
    Halvex::Utils::Transform expected(&services.recordingDevice);
    expected.LookAt(0, 0, 0, 0, -1, 0, 0, 0, 1);
    // The build has already run each layer once, so back() picks the view from the frame at time
    // 1.
    EXPECT_EQ(between.views.back(), expected.GetView());
    expected.LookAt(0, 0, 10, 0, 0, 0, 0, 1, 0);
    EXPECT_EQ(after.views.back(), expected.GetView());
    EXPECT_EQ(editor->applied.nearz, 2);  // "perspective.z" is "nearz"
    EXPECT_EQ(editor->GetAppliedPosition(), Vector3t<float>(0, 0, 10));
    // The script sets neither the field of view nor the far plane, so both keep their defaults.
    EXPECT_EQ(editor->applied.fov, 45);
    EXPECT_EQ(editor->applied.farz, 10000);
    // A write reaches `values` at once, without another frame; `applied` is what the cameras have
    // put into effect.
    script->GetFloatVariable("nearz")->Write(3);
    EXPECT_EQ(editor->values.nearz, 3);
}

TEST_F(LayerTest, ALayerTheScriptTakesGoesWithTheScript)
{
    // The counter belongs to the test and must outlive the layer, since the destructor writes
    // through the pointer.
    struct Watched : CountingLayer {
        explicit Watched(int* gone) : gone(gone) {}
        ~Watched() override { ++*gone; }
        int* gone;
    };
    int gone = 0;
    files->files["taken.xml"] = "<demo><mainloop><layer name='fx'/><layer name='again'/></mainloop></demo>";
    {
        // Made in an inner scope instead of through the fixture, so that its destruction can be
        // observed.
        Torvu::DemoScript script("taken.xml", &proxy);
        script.RegisterLayer("fx", std::make_unique<Watched>(&gone));
        // A layer the caller keeps is left to the caller.
        Watched kept(&gone);
        // Registered by plain pointer, this layer stays with the caller. It dies before the script
        // does, so the script must not touch it while being destroyed.
        script.RegisterLayer("again", &kept);
        script.BuildTimeline();
        EXPECT_EQ(gone, 0);
        // The kept layer goes first (declared last), then the script and the layer it took.
        gone = -1;
    }
    // From -1, the kept layer brings the count to 0 and the layer the script took brings it to 1.
    // A layer that was never freed would leave it at 0.
    EXPECT_EQ(gone, 1);
}
