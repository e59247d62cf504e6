// hsgconv and hsginfo as a user runs them: scenes written here in glTF,
// COLLADA and OBJ are converted, loaded back through the proxy and posed.

#include "torvu/archive/DirectoryFileSystem.h"
#include "halvex/assets/Bitmap2D.h"
#include "halvex/assets/Proxy.h"
#include "halvex/assets/Scene.h"
#include "tests/support/PngFile.h"
#include "halvex/graphics/null/RecordingDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace Halvex::Utils;
using namespace Halvex::Utils::Assets;

namespace {

// Three bytes make one 24-bit number that is cut into four 6-bit table indices. Bytes past the end
// count as zero, and '=' takes the place of each character that would hold nothing but them. The
// single byte 0xFF gives n = 0xFF0000, indices 63 and 48, and so "/w==".
std::string Base64(const std::vector<unsigned char>& bytes)
{
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = (bytes[i] << 16) | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += table[(n >> 18) & 63];
        out += table[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? table[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? table[n & 63] : '=';
    }
    return out;
}

// Appends values to the buffer and returns the byte offset they start at.
template <class T> size_t Put(std::vector<unsigned char>& buffer, std::initializer_list<T> values)
{
    // The padding goes in before the offset is taken, so the returned offset points at the first
    // value and not at the filler. glTF wants accessor data aligned to its component size, and
    // four bytes is enough for the floats. A buffer of 10 bytes would grow to 12 first.
    while (buffer.size() % 4) {
        buffer.push_back(0);
    }
    const size_t offset = buffer.size();
    for (T v : values) {
        unsigned char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        buffer.insert(buffer.end(), b, b + sizeof(T));
    }
    return offset;
}

// Root (at x = 1) holds a two-bone chain whose first bone turns a quarter
// about z in the first second, and a triangle skinned to the chain.
// A skinned triangle whose bone turns over lastKeySeconds; with more
// channels, the same turn drives every node (four at most).
std::string SkinnedGltf(float lastKeySeconds = 1, int channels = 1)
{
    // The order of the Put calls is free because each returns its own offset, but the order of the
    // views further down is not: accessors name them by position.
    std::vector<unsigned char> b;
    const size_t positions = Put<float>(b, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    // Only three indices are used: the accessor counts 3 and the view is 6 bytes long. The fourth
    // value fills the array up to 8 bytes.
    const size_t indices = Put<uint16_t>(b, {0, 1, 2, 0});
    // Four joint slots for each vertex. The numbers index the skin's joints list [1,2] and not the
    // nodes, so vertex 0 follows Bone1 and vertices 1 and 2 follow Bone2, each with full weight in
    // the first slot.
    const size_t joints = Put<uint8_t>(b, {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    const size_t weights = Put<float>(b, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    // Column by column, so the translation sits in elements 12 to 14 of each matrix. Bone1 gets
    // the identity and Bone2 a shift of -2 in y. Root's x = 1 is not part of either, which is why
    // it remains in the bone matrices at rest.
    const size_t inverseBind =
        Put<float>(b, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -2, 0, 1});
    const size_t times = Put<float>(b, {0, lastKeySeconds});
    const float s = std::sqrt(0.5f);
    // Quaternions in x, y, z, w order: no turn at time 0, then 90 degrees about z, since the sine
    // and cosine of the half angle of 45 degrees are both s.
    const size_t rotations = Put<float>(b, {0, 0, 0, 1, 0, 0, s, s});
    auto view = [&](size_t offset, size_t length) {
        return "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) + ",\"byteLength\":" + std::to_string(length) + "}";
    };
    std::string json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
"nodes":[{"name":"Root","translation":[1,0,0],"children":[1,3]},
 {"name":"Bone1","children":[2]},{"name":"Bone2","translation":[0,2,0]},
 {"name":"Skinned","mesh":0,"skin":0}],
"meshes":[{"name":"Tri","primitives":[{"attributes":{"POSITION":0,"JOINTS_0":2,"WEIGHTS_0":3},"indices":1}]}],
"skins":[{"joints":[1,2],"inverseBindMatrices":4}],
"animations":[{"channels":[)";
    // The channels target nodes 1, 2, 3 and 0 in turn, so a single channel drives Bone1. A fifth
    // would come back to node 1, and glTF allows a node's rotation to be the target of only one
    // channel in an animation.
    for (int c = 0; c < channels; ++c) {
        json += std::string(c ? "," : "") + R"({"sampler":0,"target":{"node":)" + std::to_string((c + 1) % 4) +
                R"(,"path":"rotation"}})";
    }
    // Accessor 5 holds the key times, for which glTF demands min and max. Its max is therefore
    // written from lastKeySeconds, the same value that went into the buffer.
    json += R"(],
 "samplers":[{"input":5,"output":6,"interpolation":"LINEAR"}]}],
"accessors":[
 {"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
 {"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"},
 {"bufferView":2,"componentType":5121,"count":3,"type":"VEC4"},
 {"bufferView":3,"componentType":5126,"count":3,"type":"VEC4"},
 {"bufferView":4,"componentType":5126,"count":2,"type":"MAT4"},
 {"bufferView":5,"componentType":5126,"count":2,"type":"SCALAR","min":[0],"max":[)" +
                   std::to_string(lastKeySeconds) + R"(]},
 {"bufferView":6,"componentType":5126,"count":2,"type":"VEC4"}],
"bufferViews":[)";
    // Lengths count the values alone: 36 is 3 vertices of 3 floats, 128 is 2 matrices of 16
    // floats. A view's place in this list is its index, so a new one belongs at the end unless the
    // accessors change too.
    json += view(positions, 36) + "," + view(indices, 6) + "," + view(joints, 12) + "," + view(weights, 48) + "," +
            view(inverseBind, 128) + "," + view(times, 8) + "," + view(rotations, 32);
    // Size and data are taken here, after the last Put, so both cover the whole buffer.
    json += "],\"buffers\":[{\"byteLength\":" + std::to_string(b.size()) +
            ",\"uri\":\"data:application/octet-stream;base64," + Base64(b) + "\"}]}";
    return json;
}

// Child hangs 3 along x under Parent, which stands 5 along z, so Child's world position is (3, 0,
// 5) before any scale. The triangle belongs to Child, not to Parent.
const char* const colladaScene = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_geometries>
    <geometry id="tri" name="tri"><mesh>
      <source id="tri-pos"><float_array id="tri-pos-a" count="9">0 0 0 1 0 0 0 1 0</float_array>
        <technique_common><accessor source="#tri-pos-a" count="3" stride="3">
          <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
        </accessor></technique_common></source>
      <vertices id="tri-v"><input semantic="POSITION" source="#tri-pos"/></vertices>
      <triangles count="1"><input semantic="VERTEX" source="#tri-v" offset="0"/><p>0 1 2</p></triangles>
    </mesh></geometry>
  </library_geometries>
  <library_visual_scenes>
    <visual_scene id="s">
      <node id="Parent" name="Parent"><translate>0 0 5</translate>
        <node id="Child" name="Child"><translate>3 0 0</translate>
          <instance_geometry url="#tri"/></node>
      </node>
    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
)";

// Gives each test a temporary folder of its own. A test writes its sources there, runs a tool on
// them with Run or Convert, checks the exit code and `output`, and then may load the result
// through a proxy and pose it.
class SceneToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/scene-tools-XXXXXX";
        folder = mkdtemp(pattern);
    }
    // Runs before the fixture's members are destroyed, so the proxy is still alive while its
    // folder is deleted.
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    void Write(const std::string& name, const std::string& text)
    {
        // Binary mode passes image bytes and line ends through unchanged. The temporary stream
        // closes at the end of the statement, so the file is complete before a tool reads it. A
        // folder within the name must already exist.
        std::ofstream(folder + "/" + name, std::ios::binary) << text;
    }

    bool Exists(const std::string& name) { return std::ifstream(folder + "/" + name).good(); }

    // Runs a tool; its exit code, with what it printed in `output`.
    int Run(const std::string& command)
    {
        // Without this, a check could find text that an earlier run in the same test had printed.
        output.clear();
        // Standard error joins standard output in the pipe, so warnings, errors and usage texts
        // all end up in `output`.
        FILE* pipe = popen((command + " 2>&1").c_str(), "r");
        char line[512];
        // Reading to the end before pclose lets the tool write everything it has, however much
        // that is. Lines longer than the buffer arrive in pieces and are joined again here.
        while (std::fgets(line, sizeof line, pipe)) {
            output += line;
        }
        const int status = pclose(pipe);
        // A process ended by a signal has no exit code. It yields -1, which no test expects, so a
        // crash cannot pass for one of the codes 0, 1 or 2.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The result is always out.hsg in the test's folder, so a second conversion replaces the
    // first. The paths are quoted but the options are not: the shell splits them, which lets one
    // string carry several options or an empty argument written as ''.
    int Convert(const std::string& input, const std::string& options = "")
    {
        return Run(std::string(PARVO_HSGCONV) + " '" + folder + "/" + input + "' '" + folder + "/out.hsg' " + options);
    }

    // A proxy over a folder, on the recording device.
    void Open(const std::string& path)
    {
        // Both objects start with the reference that new gives the test. It is released only after
        // the proxy has been built on them, and from then on the proxy keeps them alive. A second
        // call in a test replaces the earlier proxy.
        files = new Torvu::DirectoryFileSystem(path.c_str());
        device = new Halvex::Graphics::RecordingDevice;
        proxy.reset(new Proxy(files, device, nullptr, nullptr));
        files->Release();
        device->Release();
    }

    // The converted scene, loaded through the engine.
    Scene* Load()
    {
        // A conversion has to succeed first, as this reads the out.hsg it left behind. Each call
        // opens a new proxy, so a test that converts twice gets the second scene.
        Open(folder);
        return proxy->LoadScene("out.hsg", nullptr);
    }

    // Updates every node below the given one, parents before children, because a child's world
    // matrix is built from its parent's. The given node itself is not updated; its matrix is the
    // one passed in. World matrices should be read only after this has run for the wanted time.
    static void Pose(SceneGraph::Node* node, const Matrix4& parent, float time)
    {
        for (SceneGraph::Node* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
            child->Update(time, parent);
            Pose(child, child->world, time);
        }
    }

    // `output` holds what the latest Run printed, and nothing older.
    std::string folder, output;
    // Set by Open, which has already released both: they must not be released again.
    Torvu::DirectoryFileSystem* files = nullptr;
    Halvex::Graphics::RecordingDevice* device = nullptr;
    std::unique_ptr<Proxy> proxy;
};

} // namespace

TEST_F(SceneToolsTest, GltfHierarchyAnimationAndSkin)
{
    Write("rig.gltf", SkinnedGltf());
    ASSERT_EQ(Convert("rig.gltf"), 0) << output;
    Scene* scene = Load();
    SceneGraph::Node* bone2 = scene->GetNode("Bone2");
    ASSERT_NE(bone2, nullptr);
    // Bone2 sits 2 above Bone1, and Root adds 1 in x. Unturned that is (1, 2). After 90 degrees
    // the offset (0, 2) becomes (-2, 0), giving (-1, 0). Halfway, at 45 degrees, it is (-√2, √2),
    // giving (1 - √2, √2).
    const struct {
        float time, x, y;
    } poses[] = {{0, 1, 2}, {1, -1, 0}, {0.5f, 1 - std::sqrt(2.0f), std::sqrt(2.0f)}};
    for (const auto& p : poses) {
        Pose(&scene->root, Matrix4(), p.time);
        // Elements 12, 13 and 14 of a world matrix are its translation in x, y and z.
        EXPECT_NEAR(bone2->world.m[12], p.x, 1e-3) << p.time;
        EXPECT_NEAR(bone2->world.m[13], p.y, 1e-3) << p.time;
    }
    ASSERT_EQ(scene->skins.Count(), 1);
    SceneGraph::Skin* skin = scene->skins.GetValue(0);
    ASSERT_EQ(skin->bones.Count(), 2);
    // The order must be that of the glTF joints list, because the vertices refer to their bones by
    // position in it.
    EXPECT_EQ(skin->bones[0], scene->GetNode("Bone1"));
    EXPECT_EQ(skin->bones[1], bone2);
    EXPECT_NE(skin->geometry, nullptr);
    // At rest each bone's matrix cancels its bind pose: the bones sit where they were bound.
    Pose(&scene->root, Matrix4(), 0);
    Matrix4 bones[2];
    skin->GetBoneMatrices(bones, 2);
    // Bone2 stands at (1, 2) and its inverse bind matrix takes 2 off y, so what remains is Root's
    // shift, (1, 0).
    EXPECT_NEAR(bones[1].m[12], 1, 1e-4);
    EXPECT_NEAR(bones[1].m[13], 0, 1e-4);

    ASSERT_EQ(Run(std::string(PARVO_HSGINFO) + " '" + folder + "/out.hsg' --at 1"), 0) << output;
    EXPECT_NE(output.find("Bone2"), std::string::npos) << output;
    EXPECT_NE(output.find("rotate [linear linear linear linear]"), std::string::npos) << output;
    // The range comes from the first and last key of the source, 0 and lastKeySeconds.
    EXPECT_NE(output.find("animation: 0 to 1 s"), std::string::npos) << output;
}

TEST_F(SceneToolsTest, ColladaAndObjWithScaleAndVersion)
{
    Write("nodes.dae", colladaScene);
    // This scene has neither skin nor animation and fits the older format, unlike the skinned rig,
    // which is refused for it.
    ASSERT_EQ(Convert("nodes.dae", "--scale 2 --version 101"), 0) << output;
    Scene* scene = Load();
    SceneGraph::Node* child = scene->GetNode("Child");
    ASSERT_NE(child, nullptr);
    Pose(&scene->root, Matrix4(), 0);
    // The scale applies to the translations of both nodes: 3 * 2 = 6 from Child itself and 5 * 2 =
    // 10 from Parent.
    EXPECT_NEAR(child->world.m[12], 6, 1e-4);
    EXPECT_NEAR(child->world.m[14], 10, 1e-4);
    EXPECT_EQ(child->sid, "");  // HSG101 has no SIDs
    ASSERT_EQ(child->batches.Count(), 1);
    EXPECT_EQ(child->batches[0].geometry->vertexCount, 3);

    Write("quad.obj", "mtllib quad.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                      "usemtl Painted\nf 1/1 2/2 3/3 4/4\n");
    // The material names a textures folder that is never made; the file lies next to the model.
    // The warning expected below complains of its contents and not of its absence, so it must have
    // been found by its bare name.
    Write("quad.mtl", "newmtl Painted\nKd 0.5 0.25 1\nmap_Kd textures/paint.png\n");
    Write("paint.png", "");  // no image: named in a warning, and refused when loaded
    // A bad texture costs only a warning here, and the exit code stays 0. hsginfo loads the
    // textures, so the same scene makes it exit with 1.
    ASSERT_EQ(Convert("quad.obj", "--program Shaders/Lit.cg"), 0) << output;
    EXPECT_NE(output.find("texture textures/paint.png is neither PNG, JPEG nor TGA"), std::string::npos) << output;
    ASSERT_EQ(Run(std::string(PARVO_HSGINFO) + " '" + folder + "/out.hsg'"), 1);  // paint.png is no image
    EXPECT_NE(output.find("PNGLoader: Not a PNG file"), std::string::npos) << output;
}

// A camera and a spot light, each on a node of its own, in glTF and COLLADA.
const char* const gltfCameraAndLight = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0,1]}],
"extensionsUsed":["KHR_lights_punctual"],
"extensions":{"KHR_lights_punctual":{"lights":[{"type":"spot","color":[1,0.5,0.25],"intensity":1,
 "spot":{"innerConeAngle":0.2,"outerConeAngle":0.5}}]}},
"nodes":[{"name":"Cam","camera":0,"translation":[0,0,10]},
 {"name":"Lamp","translation":[2,3,4],"extensions":{"KHR_lights_punctual":{"light":0}}}],
"cameras":[{"type":"perspective","perspective":{"yfov":0.7,"aspectRatio":1.5,"znear":0.1,"zfar":100}}]})";

// The numbers match the glTF text above in COLLADA's units: 0.7 radians is 40.107 degrees, and an
// outer cone of 0.5 radians from axis to edge is 57.2958 degrees across. One set of expectations
// serves both, except for the attenuation, which this file states itself.
const char* const colladaCameraAndLight = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_cameras><camera id="lens" name="Lens"><optics><technique_common><perspective>
    <yfov>40.107</yfov><aspect_ratio>1.5</aspect_ratio><znear>0.1</znear><zfar>100</zfar>
  </perspective></technique_common></optics></camera></library_cameras>
  <library_lights><light id="spot" name="Spot"><technique_common><spot>
    <color>1 0.5 0.25</color><constant_attenuation>1</constant_attenuation>
    <linear_attenuation>0.1</linear_attenuation><quadratic_attenuation>0.01</quadratic_attenuation>
    <falloff_angle>57.2958</falloff_angle><falloff_exponent>0</falloff_exponent>
  </spot></technique_common></light></library_lights>
  <library_visual_scenes><visual_scene id="s">
    <node id="Cam" name="Cam"><translate>0 0 10</translate><instance_camera url="#lens"/></node>
    <node id="Lamp" name="Lamp"><translate>2 3 4</translate><instance_light url="#spot"/></node>
  </visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
)";

// Reads a value at time 0. The buffer has room for four components and starts at zero, so
// `component` must lie between 0 and 3, and one the animation does not write reads as 0.
float Value(SceneGraph::Animation* animation, int component = 0)
{
    float out[4] = {};
    animation->Evaluate(0, out);
    return out[component];
}

TEST_F(SceneToolsTest, CamerasAndLightsKeepTheirValuesAndHangFromTheirNodes)
{
    const struct {
        const char *file, *text;
        float attenuation[3];
    } sources[] = {{"lens.gltf", gltfCameraAndLight, {0, 0, 1}},  // glTF lights fall off with the square
                   {"lens.dae", colladaCameraAndLight, {1, 0.1f, 0.01f}}};
    for (const auto& source : sources) {
        // Adds the file name to any failure in this pass, as both sources go through the same
        // checks.
        SCOPED_TRACE(source.file);
        Write(source.file, source.text);
        ASSERT_EQ(Convert(source.file), 0) << output;
        Scene* scene = Load();
        ASSERT_EQ(scene->cameras.Count(), 1);
        SceneGraph::Camera* camera = scene->cameras.GetValue(0);
        ASSERT_NE(camera->node, nullptr);
        EXPECT_EQ(camera->node, scene->GetNode("Cam"));
        EXPECT_NEAR(Value(camera->GetAnimation("yfov")), 40.107f, 0.01f);  // 0.7 radians
        EXPECT_NEAR(Value(camera->GetAnimation("aspect_ratio")), 1.5f, 1e-5f);
        EXPECT_NEAR(Value(camera->GetAnimation("znear")), 0.1f, 1e-5f);
        EXPECT_NEAR(Value(camera->GetAnimation("zfar")), 100, 1e-3f);

        ASSERT_EQ(scene->lights.Count(), 1);
        SceneGraph::Light* light = scene->lights.GetValue(0);
        // Both sources describe a spot light, so this is the type expected for one.
        EXPECT_EQ(light->type, 2);
        // Components 1 and 2 are green and blue. They differ from each other, so swapped channels
        // would be noticed.
        EXPECT_NEAR(Value(light->GetAnimation("color"), 1), 0.5f, 1e-5f);
        EXPECT_NEAR(Value(light->GetAnimation("color"), 2), 0.25f, 1e-5f);
        EXPECT_NEAR(Value(light->GetAnimation("constant_attenuation")), source.attenuation[0], 1e-5f);
        EXPECT_NEAR(Value(light->GetAnimation("linear_attenuation")), source.attenuation[1], 1e-5f);
        EXPECT_NEAR(Value(light->GetAnimation("quadratic_attenuation")), source.attenuation[2], 1e-5f);
        // glTF measures from the axis to the edge, so its 0.5 radians has to be doubled: 1 radian
        // is 57.2958 degrees.
        EXPECT_NEAR(Value(light->GetAnimation("falloff_angle")), 57.2958f, 0.01f);  // the whole cone
        SceneGraph::Node* lamp = scene->GetNode("Lamp");
        ASSERT_NE(lamp, nullptr);
        ASSERT_EQ(lamp->lights.Count(), 1);
        // The scene's list and the node's list must hold the very same light, not two equal ones.
        EXPECT_EQ(lamp->lights[0], light);
        // The conversion leaves only local transforms to go by; the world matrices checked next
        // are filled in by this pass.
        Pose(&scene->root, Matrix4(), 0);
        EXPECT_NEAR(camera->node->world.m[14], 10, 1e-4);
        EXPECT_NEAR(lamp->world.m[12], 2, 1e-4);
        EXPECT_NEAR(lamp->world.m[13], 3, 1e-4);
    }
}

// A glTF camera may leave its aspect to the viewport: its angle is the vertical one as it stands.
TEST_F(SceneToolsTest, AGltfCameraWithoutAspectKeepsItsAngle)
{
    std::string text = gltfCameraAndLight;
    const std::string aspect = "\"aspectRatio\":1.5,";
    // If the shared text no longer contained this piece, find would return npos and erase would
    // throw, so the test cannot quietly run on an unchanged file.
    text.erase(text.find(aspect), aspect.size());
    Write("lens.gltf", text);
    ASSERT_EQ(Convert("lens.gltf"), 0) << output;
    Scene* scene = Load();
    ASSERT_EQ(scene->cameras.Count(), 1);
    EXPECT_NEAR(Value(scene->cameras.GetValue(0)->GetAnimation("yfov")), 40.107f, 0.01f);  // 0.7 radians
}

// An orthographic camera beside a perspective one is left out, by name; the rest converts.
TEST_F(SceneToolsTest, AnOrthographicCameraIsLeftOutAndTheRestConverts)
{
    std::string text = gltfCameraAndLight;
    // Changes the first match only, and throws if there is none, so each edit below is certain to
    // have taken place.
    auto replace = [&](const std::string& from, const std::string& to) { text.replace(text.find(from), from.size(), to); };
    // The three edits depend on each other: the scene lists node 2, the new node Plan becomes
    // number 2 by following Lamp, and its camera 1 is the orthographic one added after the
    // perspective one.
    replace("\"nodes\":[0,1]", "\"nodes\":[0,1,2]");
    replace("\"extensions\":{\"KHR_lights_punctual\":{\"light\":0}}}",
            "\"extensions\":{\"KHR_lights_punctual\":{\"light\":0}}},{\"name\":\"Plan\",\"camera\":1}");
    replace("\"zfar\":100}}]", "\"zfar\":100}},"
            "{\"name\":\"Top\",\"type\":\"orthographic\",\"orthographic\":{\"xmag\":2,\"ymag\":1,\"znear\":0.1,\"zfar\":100}}]");
    Write("two.gltf", text);
    ASSERT_EQ(Convert("two.gltf"), 0) << output;
    EXPECT_NE(output.find(": orthographic cameras are left out (scene cameras are perspective)"), std::string::npos)
        << output;
    Scene* scene = Load();
    ASSERT_EQ(scene->cameras.Count(), 1);
    EXPECT_EQ(scene->cameras.GetValue(0)->node, scene->GetNode("Cam"));
    EXPECT_NE(scene->GetNode("Plan"), nullptr);  // its node stays
}

TEST_F(SceneToolsTest, AnImportersPlaceholderSkeletonIsNotGeometry)
{
    // One joint with its end point and two frames of motion, the second turned by 45 degrees. The
    // file has no mesh at all, so any geometry in the result could only have come from the
    // importer.
    Write("walk.bvh", "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 3 Zrotation Xrotation Yrotation\n"
                      "  End Site\n  {\n    OFFSET 0 5 0\n  }\n}\nMOTION\nFrames: 2\nFrame Time: 0.5\n"
                      "0 0 0\n0 0 45\n");
    ASSERT_EQ(Convert("walk.bvh"), 0) << output;
    EXPECT_NE(output.find("the importer drew the skeleton as a mesh of its own; not carried"), std::string::npos)
        << output;
    Scene* scene = Load();
    EXPECT_EQ(scene->meshes.Count(), 0);
    EXPECT_EQ(scene->skins.Count(), 0);
    EXPECT_EQ(scene->materials.Count(), 0);
    EXPECT_NE(scene->GetNode("Hips"), nullptr);  // the animated skeleton itself stays
}

TEST_F(SceneToolsTest, TexturesComeAlongBesideTheOutput)
{
    // The length is given because the pixel contains zero bytes, at which a plain literal would
    // end.
    const std::string red = Testing::Png(1, 1, PNG_COLOR_TYPE_RGB, 8, {std::string("\xFF\x00\x00", 3)});
    // Input and output folders are separate, so a texture found in the output folder must have
    // been put there by the converter.
    std::system(("mkdir -p '" + folder + "/in/maps' '" + folder + "/out'").c_str());
    Write("in/maps/paint.png", red);
    // A 2 x 1 TGA, uncompressed, 24 bits, bottom row first: blue, green.
    Write("in/rock.tga", std::string("\0\0\2\0\0\0\0\0\0\0\0\0\2\0\1\0\x18\0"
                                     "\xFF\0\0\0\xFF\0",
                                     24));
    // A TGA header claiming 65535 x 65535 pixels over a few bytes.
    Write("in/huge.tga", std::string("\0\0\2\0\0\0\0\0\0\0\0\0\xFF\xFF\xFF\xFF\x20\0abcdef", 24));
    // One face for each of four materials, so that every one is in use and its texture is looked
    // up.
    Write("in/quad.obj", "mtllib quad.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
                         "usemtl Painted\nf 1/1 2/2 3/3\nusemtl Rock\nf 1/1 3/3 2/2\nusemtl Lost\nf 2/2 1/1 3/3\n"
                         "usemtl Huge\nf 3/3 2/2 1/1\n");
    // Four cases: a texture in a subfolder, a Windows path from another machine whose file lies
    // beside the model, a file that does not exist, and one too large.
    Write("in/quad.mtl", "newmtl Painted\nmap_Kd maps/paint.png\nnewmtl Rock\nmap_Kd C:\\art\\rock.tga\n"
                         "newmtl Lost\nmap_Kd gone.png\nnewmtl Huge\nmap_Kd huge.tga\n");
    const std::string convert = std::string(PARVO_HSGCONV) + " '" + folder + "/in/quad.obj' '" + folder +
                                "/out/quad.hsg' --program Shaders/Lit.cg";
    // Textures that cannot be carried are warnings, and the scene is still written with exit code
    // 0.
    ASSERT_EQ(Run(convert), 0) << output;
    EXPECT_NE(output.find("texture gone.png not found"), std::string::npos) << output;
    EXPECT_NE(output.find("texture huge.tga: TGA larger than 16384 pixels a side; not carried"), std::string::npos)
        << output;
    // The texture arrives directly beside the scene, without its maps folder.
    EXPECT_TRUE(Exists("out/paint.png"));
    EXPECT_TRUE(Exists("out/rock.png"));  // converted: the engine reads no TGA
    ASSERT_EQ(Run(std::string(PARVO_HSGINFO) + " '" + folder + "/out/quad.hsg'"), 1);  // gone.png is gone
    EXPECT_NE(output.find("asset could not be loaded: gone.png"), std::string::npos) << output;
    EXPECT_NE(output.find("PNGLoader: Not a PNG file; no file gone.png in "), std::string::npos) << output;

    // Without the lost material every texture loads, from beside the scene,
    // also when a data folder is given for the rest.
    Write("in/quad.mtl", "newmtl Painted\nmap_Kd maps/paint.png\nnewmtl Rock\nmap_Kd rock.tga\nnewmtl Lost\n");
    // The OBJ file still uses all four materials, but Lost now has no texture and Huge is no
    // longer defined, so neither asks for a file. The new scene replaces the old one.
    ASSERT_EQ(Run(convert), 0) << output;
    // The data folder holds rock.tga but no rock.png, so the converted texture can only be found
    // beside the scene.
    ASSERT_EQ(Run(std::string(PARVO_HSGINFO) + " '" + folder + "/out/quad.hsg' --data '" + folder + "/in'"), 0)
        << output;
    Open(folder + "/out");
    Bitmap2D* rock = proxy->LoadBitmap2D("rock.png", nullptr);
    ASSERT_NE(rock, nullptr);
    ASSERT_EQ(rock->GetWidth(), 2);
    const unsigned char* texels = static_cast<const unsigned char*>(rock->GetData());
    // The loaded bitmap has four bytes a texel: index 2 is the blue of the first, and 4 + 1 = 5
    // the green of the second. TGA stores blue first, so bytes copied without reordering would put
    // the first 255 at index 0.
    EXPECT_EQ(texels[2], 255);  // blue, then green
    EXPECT_EQ(texels[5], 255);

    // A glTF image in the file itself is written out under a name of its own.
    Write("in/tex.gltf", R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
"nodes":[{"mesh":0}],"meshes":[{"primitives":[{"attributes":{"POSITION":0},"material":0}]}],
"materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],
"textures":[{"source":0}],"images":[{"uri":"data:image/png;base64,)" +
                             Base64(std::vector<unsigned char>(red.begin(), red.end())) + R"("}],
"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]}],
"bufferViews":[{"buffer":0,"byteLength":36}],
"buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}]})");
    ASSERT_EQ(Run(std::string(PARVO_HSGCONV) + " '" + folder + "/in/tex.gltf' '" + folder + "/out/tex.hsg'"), 0)
        << output;
    EXPECT_EQ(output.find("not carried"), std::string::npos) << output;
    // An image held as data has no file name to keep, so its name is made from the scene's and a
    // number.
    EXPECT_TRUE(Exists("out/tex-texture0.png"));
    ASSERT_EQ(Run(std::string(PARVO_HSGINFO) + " '" + folder + "/out/tex.hsg'"), 0) << output;
}

// Textures of one name from different folders get names of their own, and
// a numbered name given to one is never also a file's real name.
TEST_F(SceneToolsTest, TexturesOfOneNameStayApart)
{
    std::system(("mkdir -p '" + folder + "/in/a' '" + folder + "/in/b' '" + folder + "/out'").c_str());
    // Each image is one pixel of a pure colour, which later tells which source a written file came
    // from.
    Write("in/a/wood.png", Testing::Png(1, 1, PNG_COLOR_TYPE_RGB, 8, {std::string("\xFF\x00\x00", 3)}));
    Write("in/b/wood.png", Testing::Png(1, 1, PNG_COLOR_TYPE_RGB, 8, {std::string("\x00\xFF\x00", 3)}));
    Write("in/wood-2.png", Testing::Png(1, 1, PNG_COLOR_TYPE_RGB, 8, {std::string("\x00\x00\xFF", 3)}));
    Write("in/quad.obj", "mtllib quad.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
                         "usemtl A\nf 1/1 2/2 3/3\nusemtl B\nf 1/1 3/3 2/2\nusemtl C\nf 2/2 1/1 3/3\n");
    Write("in/quad.mtl", "newmtl A\nmap_Kd a/wood.png\nnewmtl B\nmap_Kd b/wood.png\nnewmtl C\nmap_Kd wood-2.png\n");
    ASSERT_EQ(Run(std::string(PARVO_HSGCONV) + " '" + folder + "/in/quad.obj' '" + folder + "/out/quad.hsg'"), 0)
        << output;
    Open(folder + "/out");
    std::vector<int> colours;
    // Two sources are called wood.png, so one must be renamed, and the obvious wood-2.png is the
    // real name of the third. All three names must exist for the images to have stayed apart.
    for (const char* name : {"wood.png", "wood-2.png", "wood-2-2.png"}) {
        Bitmap2D* image = proxy->LoadBitmap2D(name, nullptr);
        ASSERT_NE(image, nullptr) << name;
        const unsigned char* texel = static_cast<const unsigned char*>(image->GetData());
        // Red counts as 0, green as 1 and blue as 2, by the first channel that is not zero.
        colours.push_back(texel[0] ? 0 : texel[1] ? 1 : 2);
    }
    // Which source gets which name is left open. Sorted, the colours must be 0, 1 and 2; an image
    // written over another would show up as a repeated number.
    std::sort(colours.begin(), colours.end());
    EXPECT_EQ(colours, (std::vector<int>{0, 1, 2}));
}

TEST_F(SceneToolsTest, FailuresExitWithOne)
{
    // Wrong in two ways: the closing brace is missing, and the node refers to a mesh that does not
    // exist.
    Write("broken.gltf", "{\"asset\":{\"version\":\"2.0\"},\"nodes\":[{\"mesh\":7}]");
    EXPECT_EQ(Convert("broken.gltf"), 1);
    EXPECT_NE(output.find("broken.gltf"), std::string::npos) << output;
    EXPECT_EQ(Convert("missing.obj"), 1);
    Write("rig.gltf", SkinnedGltf());
    // The same file converts under the default version, so the version alone causes this failure,
    // and the message has to name the format that is needed.
    EXPECT_EQ(Convert("rig.gltf", "--version 101"), 1);
    EXPECT_NE(output.find("HSG102"), std::string::npos) << output;
    // Values no scene can be converted with are usage errors, not NaN in the
    // file, a loop without end or all of memory.
    for (const char* options : {"--scale nothing", "--scale inf", "--scale nan", "--scale 0", "--scale -1",
                                "--scale 1e-23", "--scale 1e30", "--rate inf", "--rate 1e30", "--rate -1",
                                "--rate nan", "--rate ''"}) {
        // Exit code 2 is for usage errors and 1 for input that fails. The rig itself is good, so
        // only the option can be at fault.
        EXPECT_EQ(Convert("rig.gltf", options), 2) << options << output;
        EXPECT_NE(output.find("usage: hsgconv"), std::string::npos) << options << output;
    }
    // A file whose animation lasts a thousand years asks for too many samples,
    // and so do channels that each stay under the limit but not together.
    Write("long.gltf", SkinnedGltf(3.2e10f));
    // At 30 samples a second, 3.2e10 seconds would need about 9.6e11 samples, against a limit of
    // 1,000,000.
    EXPECT_EQ(Convert("long.gltf"), 1) << output;
    EXPECT_NE(output.find("samples a file may hold; give a lower --rate"), std::string::npos) << output;
    EXPECT_EQ(Convert("long.gltf", "--rate 0"), 0) << output;  // the keys alone
    // 10,000 seconds at 30 samples a second is about 300,000 samples. One channel fits, but four
    // together need about 1,200,000.
    Write("channels.gltf", SkinnedGltf(10000, 4));
    EXPECT_EQ(Convert("channels.gltf"), 1) << output;
    EXPECT_NE(output.find("in 4 channels at 30 samples a second is more than the 1000000 samples a file may hold"),
              std::string::npos)
        << output;
    Write("channel.gltf", SkinnedGltf(10000, 1));
    EXPECT_EQ(Convert("channel.gltf", "--rate 90"), 0) << output;  // 900,002 samples in one channel

    // The signature is followed by a single byte, so the file ends before anything could be read
    // from it.
    Write("bad.hsg", "HSG102\x01");
    EXPECT_EQ(Run(std::string(PARVO_HSGINFO) + " '" + folder + "/bad.hsg'"), 1);
    EXPECT_NE(output.find("Truncated HSG file"), std::string::npos) << output;
    // A time the scene cannot be posed at is a usage error, not a time of 0 or a crash.
    for (const char* at : {"''", "nan", "inf", "-inf", "abc", "1s", "1e99"}) {
        // This file would make the tool exit with 1, as just shown. Getting 2 means the time is
        // rejected before the file's own failure can decide the exit code.
        EXPECT_EQ(Run(std::string(PARVO_HSGINFO) + " '" + folder + "/bad.hsg' --at " + at), 2) << at;
        EXPECT_NE(output.find("usage: hsginfo"), std::string::npos) << at << output;
    }
}
