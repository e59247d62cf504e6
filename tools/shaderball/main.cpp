// shaderball: renders a sphere through the uber-shader with a chosen set of
// features to a PNG, so every feature of the settings record can be looked at.
//
//   shaderball --data DIR --out FILE.png [--size WxH] [--features a,b,...] [--time T]
//
// Features: lit (a directional and an omni light), specular, textured,
// normal, parallax, env, skinned, fog, alpha, attenuation, occlusion,
// transparency, depth (world-Z output). The maps are made here: a checker
// with round holes in its alpha (also its height), bumps, a sky image.

#include "torvu/archive/MemoryFile.h"
#include "halvex/assets/Geometry.h"
#include "halvex/scenegraph/Node.h"
#include "halvex/scenegraph/Skin.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/Ref.h"
#include "tools/args/Arguments.h"
#include "tools/hgm/Shapes.h"
#include "tools/view/OffscreenView.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Halvex;
using namespace Halvex::Graphics;
using Halvex::Utils::Matrix4;
using Halvex::Utils::Vector3t;

namespace {

// Fills a square RGBA8 texture by calling pixel once per texel, row by row, and uploads it through
// the device. The callback writes four bytes to out, so a new pattern function must set the alpha
// byte too.
Texture2D* MakeTexture(Device* device, int size, void (*pixel)(float u, float v, unsigned char* out))
{
    std::vector<unsigned char> texels(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Sampling at texel centres keeps u and v strictly between 0 and 1: a size of 256 runs
            // from 1/512 to 511/512. The patterns can therefore scale and truncate them without
            // meeting an extra cell at the far edge.
            pixel((x + 0.5f) / size, (y + 0.5f) / size, &texels[(size_t(y) * size + x) * 4]);
        }
    }
    Texture2D* t = device->CreateTexture2D(size, size, PixelFormatR8G8B8A8, false);
    t->SetData(0, texels.data(), true);
    return t;
}

// Warm and cool squares; alpha 0 in round holes, rising towards their middle (a height field).
void Checker(float u, float v, unsigned char* out)
{
    // The parity of column plus row picks the colour: cell (0,0) sums to 0 and is warm, cell (1,0)
    // sums to 1 and is cool.
    const bool warm = (int(u * 8) + int(v * 8)) % 2 == 0;
    const float cu = std::fmod(u * 8, 1.0f) - 0.5f, cv = std::fmod(v * 8, 1.0f) - 0.5f;
    const float r = std::sqrt(cu * cu + cv * cv);
    out[0] = warm ? 230 : 40;
    out[1] = warm ? 150 : 120;
    out[2] = warm ? 60 : 220;
    // r is the distance from the cell's centre in cell widths. Alpha is 0 below 0.25, about 127 at
    // 0.375 and 255 from 0.5 outwards; the min holds the corners, where r reaches about 0.7,
    // inside a byte.
    out[3] = r < 0.25f ? 0 : (unsigned char)(255 * std::min(1.0f, (r - 0.25f) * 4));
}

// Round bumps, as a tangent-space normal map.
void Bumps(float u, float v, unsigned char* out)
{
    const float cu = std::fmod(u * 12, 1.0f) - 0.5f, cv = std::fmod(v * 12, 1.0f) - 0.5f;
    float nx = 0, ny = 0;
    if (cu * cu + cv * cv < 0.16f) {
        // The slope grows linearly from the bump's centre to its rim at radius 0.4, where the
        // sideways part is 0.72 and nz comes out near 0.69. Outside the rim the normal stays (0,
        // 0, 1).
        nx = cu * 1.8f, ny = cv * 1.8f;
    }
    const float nz = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
    // Maps -1..1 to 0..255, so a zero component is stored as 127.
    out[0] = (unsigned char)((nx * 0.5f + 0.5f) * 255);
    out[1] = (unsigned char)((ny * 0.5f + 0.5f) * 255);
    out[2] = (unsigned char)((nz * 0.5f + 0.5f) * 255);
    out[3] = 255;
}

// A latitude-longitude sky: blue above, a bright sun, warm ground below the horizon.
void Sky(float u, float v, unsigned char* out)
{
    const float up = 1 - 2 * v;
    // A Gaussian spot centred on u 0.6, v 0.3: it is 1 in the middle and falls to about 0.37 at a
    // distance of 0.05.
    const float sun = std::exp(-((u - 0.6f) * (u - 0.6f) + (v - 0.3f) * (v - 0.3f)) * 400);
    if (up > 0) {
        // The clamp is needed near the sun: at its centre up is 0.4, so red would be 90 + 60 + 255
        // = 405, which does not fit a byte.
        out[0] = (unsigned char)std::min(255.0f, 90 + 100 * (1 - up) + 255 * sun);
        out[1] = (unsigned char)std::min(255.0f, 140 + 80 * (1 - up) + 255 * sun);
        out[2] = (unsigned char)std::min(255.0f, 230 + 255 * sun);
    } else {
        out[0] = 120, out[1] = 90, out[2] = 60;
    }
    out[3] = 255;
}

// Ten horizontal bands alternating between 60 and 255, starting with the dark one at v = 0. Choose
// uses this map for both occlusion and transparency.
void Stripes(float u, float v, unsigned char* out)
{
    const unsigned char value = (int(v * 10) % 2) ? 255 : 60;
    out[0] = out[1] = out[2] = value;
    out[3] = 255;
}

int Usage()
{
    std::fprintf(stderr, "usage: shaderball --data DIR --out FILE.png [--size WxH] [--features a,b,...] [--time T] "
                         "[--shading glsl|cg]\n");
    return 2;
}

// The parsed command line. The initial values stand for options that are not given; data and out
// have no usable default, and ReadOptions insists on them.
struct Options {
    std::vector<std::string> data;
    std::string out;
    int width = 320, height = 320;
    float time = 1;
    std::set<std::string> features;
    bool glsl = false;

    bool Has(const char* feature) const { return features.count(feature) > 0; }
};

bool ReadOptions(int argc, char** argv, Options& o)
{
    // Options come in name and value pairs after the program name, so a complete command line has
    // an odd argc. This also guarantees that the loop below has a value for each name.
    if (argc % 2 == 0) {
        return false;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], value = argv[i + 1];
        if (a == "--data") {
            // Repeating --data adds another directory, whereas a repeated --out, --size or --time
            // replaces the earlier value.
            o.data.push_back(value);
        } else if (a == "--out") {
            o.out = value;
        } else if (a == "--size") {
            if (!Tools::ParseFrameSize(value.c_str(), &o.width, &o.height)) {
                return false;
            }
        } else if (a == "--time") {
            o.time = std::strtof(value.c_str(), nullptr);
        } else if (a == "--shading") {
            if (!Tools::ParseShading(value.c_str(), &o.glsl)) {
                return false;
            }
        } else if (a == "--features") {
            std::stringstream list(value);
            for (std::string f; std::getline(list, f, ',');) {
                // Names are not checked against a list: one that no Has call asks for changes
                // nothing, and duplicates collapse in the set.
                o.features.insert(f);
            }
        } else {
            return false;
        }
    }
    return !o.data.empty() && !o.out.empty();
}

// The sphere, through the proxy's geometry loader like any mesh of the show.
// Skinned, its upper half follows bone 1, which bends at the equator.
Utils::Assets::Geometry* LoadBall(Tools::OffscreenView& view, bool skinned)
{
    Tools::HgmWriter sphere = Tools::Sphere(1, 64, 32);
    if (skinned) {
        std::vector<float> indices, weights;
        // The loops produce 33 rows of 65 entries, 2145 in all, matching the 64 by 32 division
        // passed to Sphere. Changing that division means changing these bounds as well, and the
        // order must follow the sphere's vertices.
        for (int j = 0; j <= 32; ++j) {
            const float y = std::cos(j / 32.0f * 3.14159265f);
            // Bone 1's share is 0 for y up to -0.25, 0.5 at the equator and 1 from y 0.25, which
            // spreads the bend over a band. Bone 0 gets the remainder, so the weights sum to 1.
            const float w = std::min(1.0f, std::max(0.0f, y * 2 + 0.5f));
            for (int i = 0; i <= 64; ++i) {
                indices.insert(indices.end(), {0, 1, 0, 0});
                weights.insert(weights.end(), {1 - w, w, 0, 0});
            }
        }
        sphere.AddFloatStream("BLENDINDICES", 4, indices);
        sphere.AddFloatStream("BLENDWEIGHT", 4, weights);
    }
    const std::vector<unsigned char> bytes = sphere.Build();
    char* copy = new char[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    const Ref<Utils::InputStream> stream(new Torvu::MemoryFile(int(bytes.size()), copy));
    return static_cast<Utils::Assets::Geometry*>(
        view.proxy->Load(Utils::Assets::AssetGeometry, stream.Get(), "sphere", nullptr));
}

struct Maps {
    Ref<Texture2D> checker, bumps, sky, stripes;
};

// Turns on the settings the features name, with the maps they need.
void Choose(const Options& o, const Maps& maps, Utils::State& state, AddOns::SuperShader& s)
{
    if (o.Has("lit")) {
        s.dirLightCount = 1;
        s.dirLightDirections[0][0] = -0.6f, s.dirLightDirections[0][1] = -0.5f, s.dirLightDirections[0][2] = -0.6f;
        s.omniLightCount = 1;
        s.omniLightPositions[0][0] = 2.5f, s.omniLightPositions[0][1] = 0.5f, s.omniLightPositions[0][2] = 1;
        s.omniLightColors[0][0] = 0.6f, s.omniLightColors[0][1] = 0.3f, s.omniLightColors[0][2] = 0.2f;
        s.omniLightRanges[0] = 4;
    } else {
        s.dirLightCount = 0;
        s.ambientLight = false;
        s.diffuseLight = false;
    }
    s.specularLight = o.Has("specular");
    s.shininess = 40;
    s.attenuation = o.Has("attenuation");
    // Alpha testing and parallax need the checker even when textured is not named, because they
    // use what its alpha channel holds.
    if (o.Has("textured") || o.Has("alpha") || o.Has("parallax")) {
        s.diffuseMap = maps.checker.Get();
    }
    if (o.Has("normal")) {
        s.normalMap = maps.bumps.Get();
    }
    if (o.Has("parallax")) {
        s.displacementMapInAlpha = true;
        s.parallaxSteps = 12;
        s.parallaxDepth = 0.04f;
    }
    if (o.Has("env")) {
        // Comes after the checker is chosen, so the sky replaces it when env is combined with
        // textured, alpha or parallax.
        s.diffuseMap = maps.sky.Get();
        s.environmentMapping = true;
    }
    if (o.Has("occlusion")) {
        s.occlusionMap = maps.stripes.Get();
    }
    if (o.Has("transparency")) {
        s.transparencyMap = maps.stripes.Get();
        state.EnableBlending(BlendOperandSourceAlpha, BlendOperandOneMinusSourceAlpha);
    }
    if (o.Has("fog")) {
        s.fog = true;
        // Tuned to the camera in Render: the eye is about 3.22 from the centre of the unit sphere,
        // so its nearest point, at 2.22, lies before the fog starts, and its outline, at about
        // 3.07, lies within the range.
        s.fogStart = 2.4f;
        s.fogLength = 1.2f;
        s.fogColor[0] = s.fogColor[1] = s.fogColor[2] = 0.75f;
    }
    if (o.Has("alpha")) {
        s.alphaTest = true;
        s.alphaRef = 0.5f;
        // Shows the inside of the far half through the holes.
        state.SetCullFace(CullFaceNone);
    }
    if (o.Has("depth")) {
        s.outputMode = 1;
    }
}

void Render(const Options& o)
{
    Tools::OffscreenView view(o.width, o.height, o.data, false, o.glsl);
    Device* device = view.device;
    Utils::Assets::Geometry* ball = LoadBall(view, o.Has("skinned"));
    const Maps maps = {Ref<Texture2D>(MakeTexture(device, 256, Checker)), Ref<Texture2D>(MakeTexture(device, 256, Bumps)),
                       Ref<Texture2D>(MakeTexture(device, 256, Sky)), Ref<Texture2D>(MakeTexture(device, 64, Stripes))};

    Utils::SceneGraph::Node bone0, bone1;
    // Bone 1 leans the upper half over and lifts it, so the bend shows in the outline.
    bone1.world =
        Matrix4::Rotation(40 * std::sin(o.time), 0, 0, 1) * Matrix4::Translation(0.5f * std::sin(o.time), 0.4f, 0);
    Utils::SceneGraph::Skin skin;
    // The order of adding gives the bone numbers that LoadBall writes to BLENDINDICES. The skin
    // holds pointers to these local nodes, so they must live until the ball is drawn.
    skin.bones.Add(&bone0);
    skin.bones.Add(&bone1);
    skin.inverseBindMatrices.Add(Matrix4());
    skin.inverseBindMatrices.Add(Matrix4());

    const Vector3t<float> eye(0, 0.4f, 3.2f);
    view.transform->SetView(Matrix4::LookAtMatrix(eye, Vector3t<float>(0, 0, 0), Vector3t<float>(0, 1, 0)));
    // The cast avoids integer division, which would turn 320x240 into an aspect of 1 instead of
    // 1.33.
    view.transform->SetProjection(Matrix4::PerspectiveMatrix(true, 45, float(o.width) / o.height, 0.1f, 100));
    view.transform->SetWorld(Matrix4::Rotation(o.time * 20, 0, 1, 0));
    device->SetViewport(0, 0, o.width, o.height);
    // With fog the background equals the fogColor set in Choose, so the ball fades into it; change
    // the two together.
    const float grey = o.Has("fog") ? 0.75f : 0.08f;
    device->Clear(7, grey, grey, grey, 1, 1, 0);
    view.state->SetDefaults();

    AddOns::SuperShader& s = *view.superShader;
    // Reset and SetDefaults come before Choose, which sets just what the features need and relies
    // on defaults for the rest. Apply follows once all settings are in place, and the draw comes
    // after it.
    s.Reset();
    s.cameraPosition[0] = eye.x, s.cameraPosition[1] = eye.y, s.cameraPosition[2] = eye.z;
    s.diffuseColor[0] = 0.9f, s.diffuseColor[1] = 0.9f, s.diffuseColor[2] = 0.9f;
    Choose(o, maps, *view.state, s);
    // Goes with the blend streams that LoadBall adds under the same feature; the mesh has no bone
    // indices or weights otherwise.
    if (o.Has("skinned")) {
        s.transformMode = 2;
        s.skin = &skin;
    }
    s.Apply();
    ball->Draw();
    view.SavePng(o.out);
    std::printf("%s: %d program(s)\n", o.out.c_str(), s.GetProgramCount());
}

} // namespace

// Exits with 2 for a bad command line, 1 when the engine throws while rendering, and 0 once the
// picture is done.
int main(int argc, char** argv)
{
    Options options;
    if (!ReadOptions(argc, argv, options)) {
        return Usage();
    }
    try {
        Render(options);
    } catch (const Halvex::Exception& e) {
        std::fprintf(stderr, "shaderball: %s\n", e.GetMessage());
        return 1;
    }
    return 0;
}
