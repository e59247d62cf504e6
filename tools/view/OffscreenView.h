#pragma once

#include "halvex/addons/SuperShader.h"
#include "halvex/assets/Proxy.h"
#include "halvex/graphics/opengl/SDLGLDevice.h"
#include "halvex/platform/SDLWindow.h"
#include "halvex/render/State.h"
#include "halvex/render/Transform.h"

#include <string>
#include <vector>

namespace Tools {

// Everything a content tool needs to draw with the engine: a window of the
// picture's size on the X display, the OpenGL device with Cg, a proxy over
// the given content folders, Transform, State and the uber-shader. Owns them
// all; one per tool run.
class OffscreenView {
public:
    // glsl: the shaders translated to GLSL instead of Cg.
    OffscreenView(int width, int height, const std::vector<std::string>& contentFolders, bool visible = false,
                  bool glsl = false);
    ~OffscreenView();
    OffscreenView(const OffscreenView&) = delete;
    OffscreenView& operator=(const OffscreenView&) = delete;

    // Reads the frame drawn so far and writes it as a PNG.
    void SavePng(const std::string& path);

    int width, height;
    Halvex::SDLWindow* window;
    Halvex::Graphics::SDLGLDevice* device;
    Halvex::Utils::Assets::Proxy* proxy;
    Halvex::Utils::Transform* transform;
    Halvex::Utils::State* state;
    Halvex::AddOns::SuperShader* superShader;
};

} // namespace Tools
