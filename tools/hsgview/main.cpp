// hsgview: shows an HSG scene through the engine - the proxy, the scene
// functions and the uber-shader - with a camera orbiting it and its
// animation playing. With --out it renders one frame to a PNG instead, so a
// scene can be looked at on a machine without a screen (under Xvfb).
//
//   hsgview FILE.hsg [--data DIR]... [--out FILE.png] [--time T] [--size WxH] [--loop SECONDS]

#include "torvu/render/LayerUtils.h"
#include "torvu/script/StandaloneServices.h"
#include "halvex/assets/Scene.h"
#include "halvex/platform/SDLWindow.h"
#include "halvex/utils/Exception.h"
#include "tools/args/Arguments.h"
#include "tools/view/OffscreenView.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Halvex;
using Halvex::Utils::Matrix4;
using Halvex::Utils::Vector3t;

namespace {

// The box around every mesh of the scene as posed now.
void Bounds(Utils::SceneGraph::Node* node, float* low, float* high)
{
    // Siblings are walked by the loop and children by recursion, so the call depth follows the
    // depth of the tree. A null node, such as the first child of a leaf, ends the call at once.
    for (; node; node = node->GetNextSibling()) {
        for (int i = 0; i < node->batches.Count(); ++i) {
            // A batch without geometry of its own takes its skin's; with neither it adds nothing
            // to the box.
            Utils::Assets::Geometry* g = node->batches[i].geometry;
            if (!g && node->batches[i].skin) {
                g = node->batches[i].skin->geometry;
            }
            if (!g) {
                continue;
            }
            float mn[4] = {}, mx[4] = {};
            g->CalcBoundingValues(0, mn, mx);
            // The bits of c pick a corner: c = 5 (binary 101) is max x, min y, max z. The eight
            // corners are transformed one by one because a rotated box can have its extremes at
            // any of them.
            for (int c = 0; c < 8; ++c) {
                const Vector3t<float> p = node->world.TransformPoint(
                    Vector3t<float>(c & 1 ? mx[0] : mn[0], c & 2 ? mx[1] : mn[1], c & 4 ? mx[2] : mn[2]));
                const float q[3] = {p.x, p.y, p.z};
                // The box only widens, across meshes and recursive calls alike, so the caller has
                // to start it inside out.
                for (int k = 0; k < 3; ++k) {
                    low[k] = std::min(low[k], q[k]);
                    high[k] = std::max(high[k], q[k]);
                }
            }
        }
        Bounds(node->GetFirstChild(), low, high);
    }
}

int Usage()
{
    // Exit code 2 marks a wrong command line; failures after parsing return 1.
    std::fprintf(stderr, "usage: hsgview FILE.hsg [--data DIR]... [--out FILE.png] [--time T] [--size WxH] [--loop SECONDS] "
                         "[--shading glsl|cg]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string file, out;
    std::vector<std::string> data;
    float time = 0, loop = 0;
    int width = 640, height = 360;
    bool glsl = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option counts only if a word follows it. A trailing "--out" falls through to the "--"
        // test below and gives the usage. The ++i consumes the value, so it is not taken for the
        // scene file.
        if (a == "--shading" && i + 1 < argc) {
            if (!Tools::ParseShading(argv[++i], &glsl)) {
                return Usage();
            }
        } else if (a == "--data" && i + 1 < argc) {
            data.push_back(argv[++i]);
        } else if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--time" && i + 1 < argc) {
            if (!Tools::ParseFinite(argv[++i], &time)) {
                return Usage();
            }
        } else if (a == "--loop" && i + 1 < argc) {
            // Zero stays valid and means that the animation is not wrapped.
            if (!Tools::ParseFinite(argv[++i], &loop) || loop < 0) {
                return Usage();
            }
        } else if (a == "--size" && i + 1 < argc) {
            if (!Tools::ParseSize(argv[++i], 16, 8192, &width, &height)) {
                return Usage();
            }
        } else if (a.rfind("--", 0) == 0 || !file.empty()) {
            return Usage();
        } else {
            file = a;
        }
    }
    if (file.empty()) {
        return Usage();
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "hsgview: needs an X display (run it under xvfb-run for --out)\n");
        return 1;
    }
    // Descriptors in the scene are found from its own folder and the data folders.
    const size_t slash = file.rfind('/');
    // "a/b/c.hsg" splits into "a/b" and "c.hsg"; a bare "c.hsg" gets the folder ".". LoadScene is
    // handed the bare name, so the folder has to reach the view through the data list.
    const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    data.insert(data.begin(), folder);
    try {
        Tools::OffscreenView view(width, height, data, out.empty(), glsl);
        Torvu::StandaloneServices services;
        services.device = view.device;
        services.proxy = view.proxy;
        services.transform = view.transform;
        services.state = view.state;
        services.superShader = view.superShader;
        // The cast comes before the division: 640 / 360 in integers would give 1 instead of 1.78.
        services.aspect = float(width) / height;
        Utils::Assets::Scene* scene = view.proxy->LoadScene(name.c_str(), nullptr);
        Utils::SceneGraph::Node* top = scene->root.GetFirstChild();
        const Matrix4 identity;
        // Bounds reads the nodes' world matrices, so the scene is posed first. The framing thus
        // comes from the pose at time 0, whatever --time says, and stays fixed while the animation
        // plays.
        Torvu::UpdateScene(top, &identity, 0);
        float low[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, high[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
        Bounds(top, low, high);
        // Still inside out means that no geometry was found. A cube from -1 to 1 stands in, giving
        // a radius of about 1.73 instead of an infinite one.
        if (low[0] > high[0]) {
            low[0] = low[1] = low[2] = -1, high[0] = high[1] = high[2] = 1;
        }
        const Vector3t<float> centre((low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2);
        // Half the box's diagonal, the radius of a sphere around it: a 2 x 2 x 2 box gives 1.73.
        const float radius = 0.5f * std::sqrt((high[0] - low[0]) * (high[0] - low[0]) +
                                              (high[1] - low[1]) * (high[1] - low[1]) +
                                              (high[2] - low[2]) * (high[2] - low[2]));
        auto frame = [&](float t) {
            // Orbit about z (the show's scenes stand on the xy plane), a little from above.
            const float a = 0.6f + t * 0.3f;
            // The eye is about 2.38 radii from the centre (the root of 2.2 squared plus 0.9
            // squared). The sphere around the scene then spans depths of about 1.38 to 3.38 radii,
            // well inside the clip planes at 0.05 and 10.
            const Vector3t<float> eye(centre.x + std::cos(a) * radius * 2.2f, centre.y + std::sin(a) * radius * 2.2f,
                                      centre.z + radius * 0.9f);
            view.device->SetViewport(0, 0, width, height);
            view.device->Clear(7, 0.1f, 0.11f, 0.13f, 1, 1, 0);
            view.state->SetDefaults();
            view.transform->LoadIdentity();
            view.transform->Perspective(45, float(width) / height, radius * 0.05f, radius * 10);
            view.transform->LookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, 0, 0, 1);
            // Only the scene's time wraps: with --loop 4, t = 9.5 poses it at 1.5. The camera
            // keeps the unwrapped t, so the orbit does not jump when the animation restarts.
            const float sceneTime = loop > 0 ? std::fmod(t, loop) : t;
            Torvu::UpdateScene(top, &identity, sceneTime);
            AddOns::SuperShader* s = view.superShader;
            // The lights and the eye are set again for each frame, after the reset and before the
            // draw, since the eye has moved.
            s->Reset();
            s->cameraPosition[0] = eye.x, s->cameraPosition[1] = eye.y, s->cameraPosition[2] = eye.z;
            s->dirLightCount = 1;
            s->dirLightDirections[0][0] = -0.4f, s->dirLightDirections[0][1] = -0.3f, s->dirLightDirections[0][2] = -0.8f;
            s->omniLightCount = 1;
            // This light travels with the camera, so the side being looked at gets light from any
            // angle of the orbit.
            s->omniLightPositions[0][0] = eye.x, s->omniLightPositions[0][1] = eye.y, s->omniLightPositions[0][2] = eye.z;
            s->omniLightColors[0][0] = s->omniLightColors[0][1] = s->omniLightColors[0][2] = 0.4f;
            s->shininess = 30;
            Torvu::DrawScene(top);
        };
        // A single frame is drawn at exactly --time and saved; the clock and the window loop below
        // are not reached.
        if (!out.empty()) {
            frame(time);
            view.SavePng(out);
            return 0;
        }
        const auto start = std::chrono::steady_clock::now();
        // Present leads the loop and also decides when it ends, so a frame drawn in one pass is
        // shown at the start of the next.
        for (;;) {
            if (!view.device->Present()) {
                break;
            }
            // A steady clock keeps the animation from jumping when the system time is changed.
            // --time is where playback starts.
            const float t = time + std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
            frame(t);
            const Uint8* keys = SDL_GetKeyboardState(nullptr);
            if (keys[SDL_SCANCODE_ESCAPE]) {
                break;
            }
        }
    } catch (const Halvex::Exception& e) {
        std::fprintf(stderr, "hsgview: %s\n", e.GetMessage());
        return 1;
    }
    return 0;
}
