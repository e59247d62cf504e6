/*
 * Checks how a record of shader settings turns into defines, a cache key and a program, on a
 * device that logs calls instead of drawing. The fixture serves a stub source that only declares
 * uniforms, enough for parameters to be looked up by name. Tests change fields on a default
 * record, then either compare the define text and key directly or call Apply and inspect the log,
 * the program count and the values the parameters received.
 */
#include "halvex/addons/SuperShader.h"
#include "halvex/scenegraph/Node.h"
#include "tests/support/Expect.h"
#include "tests/support/MapFileSystem.h"
#include "halvex/graphics/null/RecordingDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

using namespace Halvex;
using namespace Halvex::Utils;
using Halvex::AddOns::SuperShader;

namespace {

// Every parameter the generator looks up, except the transparency map.
const char* const source =
    "uniform float3 AmbientLight;\nuniform float4x4 BindShape;\nuniform float4 Bones[192];\n"
    "uniform float3 CameraPosition;\nuniform float4 DiffuseColor;\nuniform sampler2D DiffuseMap;\n"
    "uniform float3 DirLightColors[8];\nuniform float3 DirLightDirections[8];\nuniform float3 FogColor;\n"
    "uniform float FogLength;\nuniform float FogStart;\nuniform float AlphaRef;\nuniform sampler2D NormalMap;\n"
    "uniform float3 OmniLightColors[8];\nuniform float3 OmniLightPositions[8];\nuniform float OmniLightRanges[8];\n"
    "uniform float Shininess;\nuniform sampler2D DisplacementMap;\nuniform float ParallaxDepth;\n"
    "uniform sampler2D OcclusionMap;\nuniform sampler2D SpecularityMap;\nuniform sampler2D ShadowMap;\n"
    "uniform float4x4 ShadowMatrix;\n";

class SuperShaderTest : public ::testing::Test {
protected:
    explicit SuperShaderTest(bool symmetricDepth = true)
        : files(new Testing::MapFileSystem), device(new Halvex::Graphics::RecordingDevice(640, 480, symmetricDepth)),
          proxy(files, device, nullptr, nullptr)
    {
        files->files["SuperShader.cg"] = source;
        texture = device->CreateTexture2D(4, 4, Graphics::PixelFormatR8G8B8A8, false);
        shader.reset(new SuperShader(&proxy));
    }
    ~SuperShaderTest() override
    {
        // Members are destroyed after this body, so without the reset the shader would still exist
        // once the texture and device references are released.
        shader.reset();
        texture->Release();
        files->Release();
        device->Release();
    }

    int Count(const std::string& prefix)
    {
        // rfind from position 0 can match only at the start of the line, so this is a starts-with
        // test and the rest of the line is ignored.
        return int(std::count_if(device->log.begin(), device->log.end(),
                                 [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }

    Halvex::Graphics::RecordingParameter* Parameter(const char* name)
    {
        return static_cast<Halvex::Graphics::RecordingParameter*>(device->GetProgram()->GetParameter(name));
    }

    // Members are initialised in the order they are declared, and proxy takes both pointers, so
    // files and device must stay above it.
    Testing::MapFileSystem* files;
    Halvex::Graphics::RecordingDevice* device;
    Assets::Proxy proxy;
    Graphics::Texture2D* texture;
    std::unique_ptr<SuperShader> shader;
};

// What a record fresh from Reset gives after the position line: one directional light, no omni
// lights, ambient and diffuse on. Map defines go before this piece and feature defines after it,
// which is why the expected blocks are joined around it.
const std::string resetLines =
    "#define DOVU_DIR_LIGHTS_ENABLED\n#define DOVU_DIR_LIGHT_COUNT 1\n#define DOVU_OMNI_LIGHT_COUNT 0\n"
    "#define DOVU_AMBIENT_LIGHT\n#define DOVU_DIFFUSE_LIGHT\n";

} // namespace

TEST_F(SuperShaderTest, DefineBlocks)
{
    const struct {
        std::function<void(SuperShader&, Graphics::Texture*)> setup;
        std::string expected;
    } cases[] = {
        {[](SuperShader&, Graphics::Texture*) {}, "#define DOVU_POSITION_STANDARD\n" + resetLines},
        {[](SuperShader& s, Graphics::Texture* t) {
             s.displacementMap = t;
             s.parallaxSteps = 4;
         },
         "#define DOVU_POSITION_STANDARD\n" + resetLines +
             "#define DOVU_PARALLAX_MAP\n#define DOVU_PARALLAX_STEPS 4\n"},
        {[](SuperShader& s, Graphics::Texture*) { s.parallaxSteps = 4; },
         "#define DOVU_POSITION_STANDARD\n" + resetLines},
        {[](SuperShader& s, Graphics::Texture*) {
             // Steps count only when there is a height source: a displacement map, or the in-alpha
             // flag with a diffuse map. Without one the block is the same as after a plain Reset.
             s.parallaxSteps = 4;
             s.displacementMapInAlpha = true;  // but no diffuse map
         },
         "#define DOVU_POSITION_STANDARD\n" + resetLines},
        {[](SuperShader& s, Graphics::Texture* t) {
             s.diffuseMap = t;
             s.parallaxSteps = 7;
             s.displacementMapInAlpha = true;
         },
         "#define DOVU_POSITION_STANDARD\n#define DOVU_DIFFUSE_MAP\n" + resetLines +
             "#define DOVU_PARALLAX_MAP\n#define DOVU_PARALLAX_STEPS 7\n#define DOVU_DISPLACEMENT_MAP_IN_ALPHA\n"},
        {[](SuperShader& s, Graphics::Texture* t) {
             s.transformMode = 2;
             s.outputMode = 1;
             s.diffuseMap = s.normalMap = s.occlusionMap = s.specularityMap = s.shadowMap = s.transparencyMap = t;
             // A count of 0 drops the line that enables directional lights, yet the count line
             // itself stays, with 0.
             s.dirLightCount = 0;
             s.omniLightCount = 3;
             s.fog = s.attenuation = s.specularLight = s.alphaTest = s.environmentMapping = true;
             s.ambientLight = s.diffuseLight = false;
         },
         "#define DOVU_POSITION_SKELETAL\n#define DOVU_OUTPUT_WORLD_Z_IN_R\n#define DOVU_DIFFUSE_MAP\n"
         "#define DOVU_NORMAL_MAP\n#define DOVU_OCCLUSION_MAP\n#define DOVU_SPECULARITY_MAP\n#define DOVU_SHADOW_MAP\n"
         "#define DOVU_TRANSPARENCY_MAP\n#define DOVU_OMNI_LIGHTS_ENABLED\n#define DOVU_DIR_LIGHT_COUNT 0\n"
         "#define DOVU_OMNI_LIGHT_COUNT 3\n#define DOVU_FOG\n#define DOVU_ATTENUATION\n#define DOVU_SPECULAR_LIGHT\n"
         "#define DOVU_ALPHA_TEST\n#define DOVU_ENV_MAPPING\n"},
        {[](SuperShader& s, Graphics::Texture*) { s.transformMode = 1; },
         "#define DOVU_POSITION_BILLBOARD\n" + resetLines},
    };
    for (const auto& c : cases) {
        shader->Reset();
        c.setup(*shader, texture);
        EXPECT_EQ(std::string(shader->GetDefines().CStr()), c.expected);
    }
}

class SuperShaderD3DTest : public SuperShaderTest {
protected:
    SuperShaderD3DTest() : SuperShaderTest(false) {}
};

TEST_F(SuperShaderD3DTest, UnsignedDepthDeviceGetsTheClipSpaceLine)
{
    // No Reset runs here, so the constructor too must leave the default record. The extra line
    // comes from the device, not from a setting.
    EXPECT_EQ(std::string(shader->GetDefines().CStr()),
              "#define DOVU_POSITION_STANDARD\n#define DOVU_CLIPSPACE_UNSIGNED_Z\n" + resetLines);
}

TEST_F(SuperShaderTest, InvalidModesAreRefusedAndNeverCached)
{
    // The values lie past the end of their ranges: transform modes are 0 to 2, output modes 0 and
    // 1, light counts 0 to 8. Mode 4 also has the same low two bits as mode 0, so a key that kept
    // only those bits would find the valid program.
    const struct {
        std::function<void(SuperShader&)> setup;
        const char* message;
    } cases[] = {
        {[](SuperShader& s) { s.transformMode = 3; }, "Dovu: Invalid transform mode"},
        {[](SuperShader& s) { s.transformMode = 4; }, "Dovu: Invalid transform mode"},
        {[](SuperShader& s) { s.outputMode = 2; }, "Dovu: Invalid output mode"},
        {[](SuperShader& s) { s.omniLightCount = 9; }, "Dovu: Invalid light count (0 to 8)"},
    };
    for (const auto& c : cases) {
        // A valid program first, so an invalid record cannot fall back on it.
        shader->Reset();
        shader->Apply();
        c.setup(*shader);
        EXPECT_EQ(Testing::ThrownMessage([&] { shader->Apply(); }), c.message);
    }
    // All four valid Applies use the same Reset record and share one program, so a count above 1
    // would mean a refused record had been kept.
    EXPECT_EQ(shader->GetProgramCount(), 1);
}

TEST_F(SuperShaderTest, ProgramsAreCachedByDistinctSettings)
{
    shader->Apply();
    shader->Apply();
    EXPECT_EQ(Count("CreateShader vsMain"), 1);
    shader->omniLightCount = 2;
    shader->Apply();
    EXPECT_EQ(Count("CreateShader vsMain"), 2);
    EXPECT_EQ(shader->GetProgramCount(), 2);

    // Every record that yields a different define block has its own key.
    std::set<std::string> blocks;
    std::set<unsigned> keys;
    for (int transform = 0; transform < 3; ++transform) {
        for (int dir = 0; dir <= 8; ++dir) {
            for (int omni = 0; omni <= 8; ++omni) {
                for (unsigned steps : {0u, 1u, 4u, 17u, 31u}) {
                    for (bool output : {false, true}) {
                        shader->Reset();
                        shader->transformMode = transform;
                        shader->dirLightCount = dir;
                        shader->omniLightCount = omni;
                        // Without a displacement map the step count would not reach the defines,
                        // and records differing only in steps would give the same block.
                        shader->displacementMap = texture;
                        shader->parallaxSteps = steps;
                        shader->outputMode = output;
                        shader->fog = steps == 17;
                        blocks.insert(shader->GetDefines().CStr());
                        keys.insert(shader->ComputeKey());
                    }
                }
            }
        }
    }
    // The loops make 3 x 9 x 9 x 5 x 2 = 2430 records. Two blocks sharing a key, say because 31
    // steps ran over into the next field, would leave fewer keys than blocks.
    EXPECT_EQ(keys.size(), blocks.size());
    // The feature bits sit where they are specified.
    shader->Reset();
    shader->diffuseMap = texture;
    shader->transparencyMap = texture;
    shader->environmentMapping = true;
    // The expected value is 0x3000C010, so under the mask bits 4, 14, 15, 28 and 29 must be set
    // and bits 0 and 5 clear. Bits outside the mask are not checked.
    EXPECT_EQ(shader->ComputeKey() & 0x3000C031u, 0x30004010u | 0x8000u);
}

TEST_F(SuperShaderTest, AppliesParametersInOrder)
{
    SceneGraph::Node bones[3];
    SceneGraph::Skin skin;
    for (SceneGraph::Node& b : bones) {
        skin.bones.Add(&b);
        skin.inverseBindMatrices.Add(Matrix4());
    }
    // The inverse bind matrices are identity, so each bone's matrix is just its world matrix. Only
    // the last bone is moved, so a wrong offset into the array shows.
    bones[2].world = Matrix4::Translation(1, 2, 3);
    skin.bindShapeMatrix = Matrix4::Translation(4, 5, 6);
    shader->transformMode = 2;
    shader->skin = &skin;
    shader->omniLightCount = 2;
    shader->omniLightRanges[0] = 10;
    shader->omniLightRanges[1] = 20;
    shader->specularityMap = texture;
    shader->transparencyMap = texture;  // the program has no such parameter
    device->log.clear();
    shader->Apply();

    std::vector<std::string> sets;
    for (const std::string& line : device->log) {
        if (line.rfind("Set", 0) == 0 && line.rfind("SetProgram", 0) != 0) {
            sets.push_back(line);
        }
    }
    // SpecularityMap comes alone among the optional maps, as the unset ones send nothing.
    // ShadowMap is sent even though it is null.
    EXPECT_EQ(sets, (std::vector<std::string>{
                        "SetSampler SpecularityMap", "SetFloat4 DiffuseColor", "SetFloat Shininess",
                        "SetFloat ParallaxDepth", "SetMatrix4x4 BindShape", "SetFloat4 Bones", "SetFloat AlphaRef",
                        "SetFloat FogStart", "SetFloat FogLength", "SetFloat3 FogColor", "SetFloat3 AmbientLight",
                        "SetFloat3 DirLightDirections", "SetFloat3 DirLightColors", "SetFloat3 OmniLightPositions",
                        "SetFloat3 OmniLightColors", "SetFloat OmniLightRanges", "SetFloat3 CameraPosition",
                        "SetSampler ShadowMap", "SetMatrix4x4 ShadowMatrix"}));
    EXPECT_EQ(Parameter("OmniLightRanges")->values, (std::vector<float>{10, 20}));
    // Three rows a bone, each the shader's row: the translation ends each one.
    EXPECT_EQ(Parameter("Bones")->values.size(), 3u * 12u);
    // Bone 2 starts at 2 x 12 = 24, and its rows end at 27, 31 and 35, where x, y and z of the
    // translation (1, 2, 3) land. The 1 at 24 is the first diagonal element.
    EXPECT_EQ(Parameter("Bones")->values[2 * 12 + 3], 1);
    EXPECT_EQ(Parameter("Bones")->values[2 * 12 + 7], 2);
    EXPECT_EQ(Parameter("Bones")->values[2 * 12 + 11], 3);
    EXPECT_EQ(Parameter("Bones")->values[2 * 12 + 0], 1);
    // The bind shape is stored column-vector style and handed over transposed.
    EXPECT_EQ(Parameter("BindShape")->values[3], 4);
    EXPECT_EQ(Parameter("ShadowMap")->textures, (std::vector<Graphics::Texture*>{nullptr}));
    // Every Reset hands out the same sampler state: nothing is made per frame.
    Graphics::SamplerState* sampler = shader->samplerState;
    shader->Reset();
    EXPECT_EQ(shader->samplerState, sampler);
}
