/*
 * Writes scene descriptions to HSG bytes in memory, loads them through a proxy with a recording
 * device, and checks the resulting object graph or the error message. The fixture stores one
 * complete scene together with the shader and textures it refers to. Tests for bad input copy that
 * scene, spoil one thing in it and write it out again, so a message can be traced to a single
 * change. Since the proxy caches by descriptor, each spoilt version goes under a file name of its
 * own.
 */
#include "halvex/assets/Proxy.h"
#include "halvex/assets/Scene.h"
#include "halvex/scenegraph/KeyframedController.h"
#include "tests/support/MapFileSystem.h"
#include "tests/support/PngFile.h"
#include "halvex/graphics/null/RecordingDevice.h"
#include "tests/support/SampleScene.h"
#include "tools/hgm/HgmWriter.h"
#include "tools/hsg/HsgWriter.h"

#include "tests/support/Expect.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Halvex::Utils;
using namespace Halvex::Utils::Assets;
using namespace Halvex::Utils::SceneGraph;
using namespace Tools;

namespace {

// Built from the iterator range, so zero bytes in the binary data are kept.
std::string Str(const std::vector<unsigned char>& b) { return std::string(b.begin(), b.end()); }

using Testing::Everything;
using Testing::TriangleHgm;

class SceneTest : public ::testing::Test {
protected:
    // files and device come before proxy in the class, as the proxy's constructor receives both.
    SceneTest() : files(new Testing::MapFileSystem), device(new Halvex::Graphics::RecordingDevice),
                  proxy(files, device, nullptr, nullptr)
    {
        files->files["shader.cg"] = "uniform float4x4 WorldViewProjection;";
        // One RGB pixel; the three letters are its three bytes.
        const std::string pixel = Testing::Png(1, 1, PNG_COLOR_TYPE_RGB, 8, {"abc"});
        files->files["wood.png"] = pixel;
        files->files["bumps.png"] = pixel;
        files->files["scene.hsg"] = Str(WriteHsg(Everything()));
    }
    // Drops the fixture's references only; the proxy is destroyed after this body and lets go of
    // its own then.
    ~SceneTest() override
    {
        files->Release();
        device->Release();
    }

    std::string Failure(const std::string& name) { return Testing::LoadFailure(proxy, AssetScene, name); }

    Testing::MapFileSystem* files;
    Halvex::Graphics::RecordingDevice* device;
    Proxy proxy;
};

} // namespace

TEST_F(SceneTest, LoadsEveryTableAndTheTree)
{
    Scene* scene = proxy.LoadScene("scene.hsg", nullptr);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetType(), AssetScene);
    ASSERT_TRUE(scene->HasMesh("Box"));
    // The scene looks meshes up by id, while the asset carries a separate display name.
    EXPECT_EQ(scene->GetMesh("Box")->name, "box mesh");
    EXPECT_EQ(proxy.LoadGeometry("scene.hsgBox", nullptr), scene->GetMesh("Box"));  // cached under path + id
    EXPECT_EQ(proxy.LoadGeometry("scene.hsg:Arm", nullptr), scene->GetMesh("Arm"));
    EXPECT_EQ(scene->lights.Count(), 4);
    EXPECT_EQ(scene->lights["Lspot"]->type, Light::TypeSpot);
    EXPECT_EQ(scene->lights["Ldirectional"]->type, Light::TypeDirectional);

    Material* material = scene->materials["Shiny"];
    EXPECT_NE(material->GetProgram(), nullptr);
    EXPECT_NE(material->GetDiffuseTexture(), nullptr);
    EXPECT_NE(material->GetTexture("bump"), nullptr);
    EXPECT_EQ(material->GetSpecularTexture(), nullptr);  // an empty descriptor is skipped
    float shininess = 0;
    // Shininess is a controller rather than a number, so it has to be evaluated at a time to give
    // a value.
    material->GetShininess()->Evaluate(0, &shininess);
    EXPECT_EQ(shininess, 20);

    // Unknown mesh ids add nothing; an unknown material leaves a batch without one.
    Node* box = scene->GetNode("BoxNode");
    // Stops the test here if the count is off, since the lines below index into the list.
    ASSERT_EQ(box->batches.Count(), 2);
    EXPECT_EQ(box->batches[0].material, material);
    EXPECT_EQ(box->batches[1].material, nullptr);
    EXPECT_EQ(box->lights.Count(), 1);
    EXPECT_EQ(box->GetParent(), &scene->root);

    // Children are registered before their parent.
    std::vector<std::string> order;
    for (int i = 0; i < scene->nodes.Count(); ++i) {
        order.push_back(scene->nodes.GetKey(i).CStr());
    }
    // B2 hangs below B1 in the skeleton and so comes ahead of it.
    EXPECT_EQ(order, (std::vector<std::string>{"BoxNode", "B2", "B1", "Eye-node"}));

    // The camera named node "Eye" and found "Eye-node".
    EXPECT_EQ(scene->cameras["Cam"]->node, scene->GetNode("Eye-node"));

    // Posed at t = 1: the box halfway along its path, turned a quarter.
    box->Update(1, Matrix4());
    // The turn takes (1, 0, 0) to (0, 1, 0) and the move then adds 2 along x, giving (2, 1, 0).
    // With the two steps swapped the point would end at (0, 3, 0), so this also pins the order of
    // the transformations.
    const Vector3t<float> p = box->world.TransformPoint(Vector3t<float>(1, 0, 0));
    EXPECT_NEAR(p.x, 2, 1e-5);
    EXPECT_NEAR(p.y, 1, 1e-5);

    // The skin's bones resolve by SID, in joint order.
    Skin* skin = scene->skins["ArmSkin"];
    ASSERT_EQ(skin->bones.Count(), 2);
    EXPECT_EQ(skin->bones[0], scene->GetNode("B1"));
    EXPECT_EQ(skin->bones[1], scene->GetNode("B2"));
    EXPECT_EQ(skin->geometry, scene->GetMesh("Arm"));
    EXPECT_EQ(scene->GetNode("B1")->batches[0].skin, skin);
}

TEST_F(SceneTest, ASecondDescriptorReusesTheCachedMeshesAndStillReadsOn)
{
    Scene* first = proxy.LoadScene("scene.hsg", nullptr);
    // The braces make this a new cache key, so a second scene is built from the same file. Its
    // meshes are keyed by the file's path and their id, and are shared.
    Scene* second = proxy.LoadScene("scene.hsg{$BufferMode=dynamic}", nullptr);
    ASSERT_NE(first, second);
    EXPECT_EQ(second->GetMesh("Box"), first->GetMesh("Box"));
    // The full node count and the camera's link show that the rest of the file is still read
    // correctly when a mesh comes from the cache. The link must lead to the second scene's own
    // node, not the first's.
    EXPECT_EQ(second->nodes.Count(), 4);
    EXPECT_EQ(second->cameras["Cam"]->node, second->GetNode("Eye-node"));
}

TEST_F(SceneTest, PrefixesOfTheSceneReachItsTextures)
{
    files->files["Cube/tunell.hsg"] = files->files["scene.hsg"];
    // Two pixels wide against one for the wood.png in the root, so the width tells which file was
    // taken.
    files->files["Cube/wood.png"] = Testing::Png(2, 2, PNG_COLOR_TYPE_RGB, 8, {"abcdef", "abcdef"});
    files->files["Cube/shader.cg"] = files->files["shader.cg"];
    // The prefix applies to the scene file first: Cube/Cube/tunell.hsg is missing, so the bare
    // path is used. It stays in force for the nested loads, and bumps.png, which has no copy under
    // Cube, falls back to the root.
    Scene* scene = proxy.LoadScene("Cube/tunell.hsg{Cube}", nullptr);
    EXPECT_NE(proxy.LoadGeometry("Cube/tunell.hsgBox", nullptr), nullptr);
    auto* wood = static_cast<Halvex::Graphics::Texture2D*>(scene->materials["Shiny"]->GetDiffuseTexture());
    EXPECT_EQ(wood->GetWidth(), 2);  // Cube/wood.png, tried before wood.png
}

TEST_F(SceneTest, BadFilesGiveTheirMessages)
{
    HsgScene v101 = Everything(101);  // no SIDs: the skin's joints cannot resolve
    HsgScene bindShape = Everything();
    // Nine numbers are too few for a 4 x 4 matrix, which needs sixteen.
    bindShape.skins[0].bindShape.resize(9);
    HsgScene inverseBind = Everything();
    // The skin has two joints and so needs 32 numbers; 20 is not even a whole number of matrices.
    inverseBind.skins[0].inverseBind.resize(20);
    HsgScene light = Everything();
    light.lights[0].type = "area";
    HsgScene transformation = Everything();
    transformation.nodes[0].transformations[0].type = "shear";
    HsgScene controller = Everything();
    controller.nodes[0].transformations[0].animation[0].type = "cubic";
    HsgScene camera = Everything();
    camera.cameras[0].nodeId = "Nowhere";
    // Limits that tell a damaged file from a scene: deeper trees would run the
    // loader out of stack, wider transformations past the animation's slots.
    HsgScene deep = Everything();
    // Built from the leaf upwards: each pass moves the chain so far into a new parent, which
    // avoids copying the subtree. The result is 1002 nodes deep, the leaf and 1001 parents.
    HsgNode chain{"Leaf", "leaf", ""};
    for (int depth = 0; depth < 1001; ++depth) {
        HsgNode parent{"N" + std::to_string(depth), "n", ""};
        parent.children.push_back(std::move(chain));
        chain = std::move(parent);
    }
    deep.nodes.push_back(std::move(chain));
    HsgScene channels = Everything();
    // One value more than the sixteen allowed.
    channels.nodes[0].transformations[0] = {"translate", HsgConstant(std::vector<float>(17, 1.0f))};
    // One bone more than the shader's array holds.
    HsgScene bones = Everything();
    // The joints all use a SID that resolves, and 65 times 16 numbers is the right amount for
    // them, so the bone count is the only thing left to object to.
    bones.skins[0].joints.assign(65, "bone1");
    bones.skins[0].inverseBind.assign(65 * 16, 0.0f);
    // Key times the interval walk cannot follow.
    HsgScene nanKey = Everything();
    // The first number of a key is its time. Ordered comparisons with NaN are false, so a test for
    // a key earlier than the one before would let this one through.
    nanKey.nodes[0].transformations[0] = {"translate", HsgLinear({{0, 0, 0, 0}, {NAN, 1, 0, 0}, {10, 2, 0, 0}})};
    HsgScene backwards = Everything();
    // Finite times that run 0, 5, 2.
    backwards.nodes[0].transformations[0] = {"translate", HsgLinear({{0, 0, 0, 0}, {5, 1, 0, 0}, {2, 2, 0, 0}})};
    HsgScene bezierNan = Everything();
    bezierNan.nodes[0].transformations[0].animation[0].type = "bezier";
    // Infinity does come after 0, so the order is right and only the demand for finite times can
    // refuse it.
    bezierNan.nodes[0].transformations[0].animation[0].bezier = {{0, 0, 0, 0, 0, 0}, {INFINITY, 1, 0, 0, 0, 0}};
    // The first case has twenty zero bytes after its signature, so that it fails on the version
    // and not for being short.
    const struct {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"magic.hsg", "HSG200" + std::string(20, '\0'), "Unsupported format/version"},
        {"v101.hsg", Str(WriteHsg(v101)), "Unresolved internal reference: SID=bone1 . HSG file is corrupt."},
        {"bind.hsg", Str(WriteHsg(bindShape)), "Error reading BindShapeMatrix: Invalid number of components"},
        {"inverse.hsg", Str(WriteHsg(inverseBind)), "Error reading InverseBindMatrices: Invalid number of components"},
        {"light.hsg", Str(WriteHsg(light)), "Unsupported Light Type: area"},
        {"shear.hsg", Str(WriteHsg(transformation)), "Unsupported Transformation Type: shear"},
        {"cubic.hsg", Str(WriteHsg(controller)), "Unsupported Controller Type: cubic"},
        {"camera.hsg", Str(WriteHsg(camera)), "Unresolved internal reference: ID=Nowhere . HSG file is corrupt."},
        {"deep.hsg", Str(WriteHsg(deep)), "HSG node tree is too deep"},
        {"channels.hsg", Str(WriteHsg(channels)), "HSG transformation has more than 16 channels"},
        {"bones.hsg", Str(WriteHsg(bones)), "Skin ArmSkin has 65 bones; at most 64 are supported"},
        {"nankey.hsg", Str(WriteHsg(nanKey)), "HSG animation keys must have finite times in increasing order"},
        {"backwards.hsg", Str(WriteHsg(backwards)), "HSG animation keys must have finite times in increasing order"},
        {"beziernan.hsg", Str(WriteHsg(bezierNan)), "HSG animation keys must have finite times in increasing order"},
    };
    for (const auto& c : cases) {
        files->files[c.name] = c.bytes;
        // Compares the whole text, so a second attempt or another loader's line would fail the
        // test as well.
        EXPECT_EQ(Failure(c.name),
                  std::string("The following asset could not be loaded: ") + c.name + "\nHSGLoader: " + c.message + "\n")
            << c.name;
    }
    // A failing texture fails the whole scene with the nested message.
    HsgScene texture = Everything();
    texture.materials[0].textures[1].second = "missing.png";
    files->files["texture.hsg"] = Str(WriteHsg(texture));
    // Only the start of the nested message is matched; the lines of the loaders that tried the
    // texture follow it.
    EXPECT_NE(Failure("texture.hsg").find("HSGLoader: The following asset could not be loaded: missing.png\n"),
              std::string::npos);
}

TEST_F(SceneTest, EveryTruncationIsRefusedWithoutACrash)
{
    const std::string good = files->files["scene.hsg"];
    // Runs from the empty file to one byte short of the complete one.
    for (size_t length = 0; length < good.size(); ++length) {
        // A fresh name for each length keeps an earlier result in the cache from answering.
        const std::string name = "cut" + std::to_string(length) + ".hsg";
        files->files[name] = good.substr(0, length);
        const std::string message = Failure(name);
        // Demands the scene loader's name in the message, so a cut file that loaded quietly would
        // fail here too.
        EXPECT_NE(message.find("HSGLoader: "), std::string::npos) << length << ": " << message;
    }
}
