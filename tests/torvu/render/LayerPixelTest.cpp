// A script places a layer under a camera driven by a spline; the layer draws
// a scene written by the scene writer, and the picture shows it where the
// camera says. On the real device.

#include "torvu/render/LayerUtils.h"
#include "torvu/script/DemoScript.h"
#include "torvu/script/StandaloneServices.h"
#include "torvu/services/FatalError.h"
#include "halvex/assets/Scene.h"
#include "tests/support/ReadPixel.h"
#include "tools/hgm/HgmWriter.h"
#include "tools/hsg/HsgWriter.h"
#include "tools/view/OffscreenView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

using namespace Torvu;

namespace {

// Draws a scene's materials unlit, so the picture is the material's colour.
class SceneLayer : public Layer {
public:
    explicit SceneLayer(const char* file = "quad.hsg") : file(file) {}
    void Load() override { scene.Load(file); }
    void Run(float time, float start, float end) override
    {
        TimelineElementArray::Run(time, start, end);
        Halvex::AddOns::SuperShader* shader = Services::Current()->GetSuperShader();
        shader->Reset();
        shader->dirLightCount = 0;
        shader->ambientLight = shader->diffuseLight = false;
        const Halvex::Utils::Matrix4 identity;
        UpdateScene(scene.Get()->root.GetFirstChild(), &identity, time);
        DrawScene(scene.Get()->root.GetFirstChild());
    }
    ScenePointer scene;
    const char* file;
};

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The folder's demo.xml built on a 64 x 64 offscreen view, with its layer
// "scene" drawing the named scene; Frame draws the main timeline at a time.
class ScriptedScene {
public:
    // glsl: the shaders translated to GLSL instead of Cg.
    ScriptedScene(const std::string& folder, const char* sceneFile, bool glsl = false)
        : view(64, 64, {folder, PARVO_ARCHIVE_FOLDER, PARVO_GENERATED_FOLDER}, false, glsl), layer(sceneFile)
    {
        services.device = view.device;
        services.proxy = view.proxy;
        services.transform = view.transform;
        services.state = view.state;
        services.superShader = view.superShader;
        services.aspect = 1;
        script.reset(new DemoScript("demo.xml", view.proxy));
        script->RegisterLayer("scene", &layer);
        script->BuildTimeline();
    }

    void Frame(float time)
    {
        view.device->SetViewport(0, 0, 64, 64);
        view.device->Clear(7, 0, 0, 0, 1, 1, 0);
        view.state->SetDefaults();
        for (int i = 0; i < script->GetMain().Count(); ++i) {
            script->GetMain()[i]->Run(time, 0, 10);
        }
    }

    Tools::OffscreenView view;
    StandaloneServices services;
    SceneLayer layer;
    std::unique_ptr<DemoScript> script;
};

} // namespace

TEST(LayerPixels, ALayerDrawsWhereTheSplineCameraLooks)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X display: run it under xvfb-run";
    char pattern[] = "/tmp/layer-pixels-XXXXXX";
    const std::string folder = mkdtemp(pattern);

    // A unit quad in the z = 0 plane, white.
    Tools::HgmWriter quad(101);
    quad.AddFloatStream("POSITION", 3, {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});
    quad.AddFloatStream("NORMAL", 3, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    quad.SetIndices({0, 1, 2, 0, 2, 3}, true);
    Tools::HsgScene s;
    s.meshes = {{"Quad", "quad", quad.Build()}};
    s.nodes = {{"Q", "q", "", {}, {{"Quad", ""}}}};
    const std::vector<unsigned char> bytes = Tools::WriteHsg(s);
    Write(folder + "/quad.hsg", std::string(bytes.begin(), bytes.end()));
    // The camera slides along x from 0 to 3 over ten seconds, always looking down -z.
    Write(folder + "/paths.xml",
          "<splineArray><spline>"
          "<key time='0'><Vector4 name='left' value='0, 0, 8, 0'/><Vector4 name='right' value='0, 0, 8, 0'/></key>"
          "<key time='10'><Vector4 name='left' value='3, 0, 8, 0'/><Vector4 name='right' value='3, 0, 8, 0'/></key>"
          "</spline></splineArray>");
    Write(folder + "/demo.xml",
          "<demo aspect='1' defaultResolution='64x64'><splines desc='paths.xml'/><mainloop>"
          "<camera><spline3 index='0' name='position'/>"
          "<float3 name='target'><spline index='0' component='0'/><const value='0'/><const value='0'/></float3>"
          "<float3 name='up' value='0, 1, 0'/><float name='fov' value='30'/></camera>"
          "<layer name='scene'/></mainloop></demo>");

    ScriptedScene scene(folder, "quad.hsg");
    // The quad fills the middle; at 30 degrees it spans about 2/(2*8*tan 15) of the height.
    scene.Frame(0);
    EXPECT_EQ(ReadPixel(32, 32), 0xFFFFFFu);
    EXPECT_EQ(ReadPixel(32, 8), 0u);
    EXPECT_EQ(ReadPixel(8, 32), 0u);
    // At t = 10 the camera is 3 units to the right: the quad is left of the middle, out of view.
    scene.Frame(10);
    EXPECT_EQ(ReadPixel(32, 32), 0u);
    // Halfway (1.5 units), the quad's right edge has moved past the middle to the left.
    scene.Frame(5);
    EXPECT_EQ(ReadPixel(20, 32), 0xFFFFFFu);
    EXPECT_EQ(ReadPixel(40, 32), 0u);
    scene.view.SavePng(folder + "/frame.png");
    std::system(("rm -rf '" + folder + "'").c_str());
}

// A quad skinned to the first and the last of a skin's 64 bones: the left
// half to one that stays, the right half to one that slides up over ten
// seconds. Drawn by the shader generator's skinning path on the real device,
// the right edge follows.
TEST(LayerPixels, ASkinnedMeshFollowsItsBones)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X display: run it under xvfb-run";
    char pattern[] = "/tmp/layer-skin-XXXXXX";
    const std::string folder = mkdtemp(pattern);

    Tools::HgmWriter quad(101);
    quad.AddFloatStream("POSITION", 3, {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});
    quad.AddFloatStream("NORMAL", 3, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    quad.AddFloatStream("BLENDINDICES", 4, {0, 0, 0, 0, 63, 0, 0, 0, 63, 0, 0, 0, 0, 0, 0, 0});
    quad.AddFloatStream("BLENDWEIGHT", 4, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    quad.SetIndices({0, 1, 2, 0, 2, 3}, true);
    Tools::HsgScene s;
    s.meshes = {{"Quad", "quad", quad.Build()}};
    Tools::HsgSkin skin;
    skin.id = "QuadSkin";
    skin.meshId = "Quad";
    // Bones 1 to 62 are thrown far away: a vertex that reached one would leave the picture.
    skin.joints = {"Stay"};
    for (int b = 1; b < 63; ++b) {
        skin.joints.push_back("Far" + std::to_string(b));
    }
    skin.joints.push_back("Slide");
    for (int b = 0; b < 64; ++b) {
        skin.inverseBind.insert(skin.inverseBind.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    }
    s.skins = {skin};
    Tools::HsgNode stay{"Stay", "stay", "Stay", {}, {}};
    Tools::HsgNode slide{"Slide", "slide", "Slide", {{"translate", Tools::HsgLinear({{0, 0, 0, 0}, {10, 0, 2, 0}})}}, {}};
    Tools::HsgNode drawn{"Q", "q", "Q", {}, {{"QuadSkin", ""}}};
    s.nodes = {stay, slide, drawn};
    for (int b = 1; b < 63; ++b) {
        const std::string name = "Far" + std::to_string(b);
        s.nodes.push_back({name, name, name, {{"translate", Tools::HsgConstant({100, 100, 0})}}, {}});
    }
    const std::vector<unsigned char> bytes = Tools::WriteHsg(s);
    Write(folder + "/skin.hsg", std::string(bytes.begin(), bytes.end()));
    Write(folder + "/demo.xml",
          "<demo aspect='1' defaultResolution='64x64'><mainloop>"
          "<camera><float3 name='position' value='0, 0, 8'/><float3 name='target' value='0, 0, 0'/>"
          "<float3 name='up' value='0, 1, 0'/><float name='fov' value='30'/></camera>"
          "<layer name='scene'/></mainloop></demo>");

    // On both shading paths: Cg's ARB profile and GLSL.
    for (bool glsl : {false, true}) {
        SCOPED_TRACE(glsl ? "GLSL" : "Cg");
        ScriptedScene scene(folder, "skin.hsg", glsl);
        // The quad spans 15 pixels a unit about the middle (rows count from the
        // bottom). At rest it is square.
        scene.Frame(0);
        EXPECT_EQ(ReadPixel(32, 32), 0xFFFFFFu);
        EXPECT_EQ(ReadPixel(38, 24), 0xFFFFFFu);
        EXPECT_EQ(ReadPixel(38, 55), 0u);
        // Its right edge has risen 2 units: at x = 0.4 it covers y 0.4 to 2.4;
        // the left edge stays, and the shape between them is sheared.
        scene.Frame(10);
        EXPECT_EQ(ReadPixel(38, 55), 0xFFFFFFu);
        EXPECT_EQ(ReadPixel(38, 24), 0u);
        EXPECT_EQ(ReadPixel(20, 24), 0xFFFFFFu);
        EXPECT_EQ(ReadPixel(20, 55), 0u);
        scene.view.SavePng(folder + (glsl ? "/skin-glsl.png" : "/skin.png"));
    }
    std::system(("rm -rf '" + folder + "'").c_str());
}
