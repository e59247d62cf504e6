#pragma once

#include "halvex/graphics/Device.h"
#include "halvex/graphics/glsl/GLSLTranslations.h"
#include "halvex/platform/Window.h"

#include <memory>

namespace Halvex {
namespace Graphics {

// Makes the OpenGL device for a window with its shading context, linked both
// ways, with the default states set. options: DeviceOption bits. The shaders
// are Cg's with DeviceOptionShadingGLSL clear where the build has the Cg
// runtime, else GLSL, from `translations` (the build's pack, which may be
// null) and, where the program has the translator, translated at run time.
Device* CreateOpenGLDevice(Window* window, DepthStencilFormat depthFormat, int multisampleCount, int options,
                           std::shared_ptr<const GLSLTranslations> translations = nullptr);

// Whether this build can shade through the Cg runtime.
bool OpenGLHasCg();
// The GLSL target the device's shaders are written in: the pack it reads.
GLSLTarget OpenGLShadingTarget();

#ifdef __EMSCRIPTEN__
// In the browser a frame is shown when the program gives control back to the
// page, which hands it back at its next animation frame. While loading (from
// the start) a present does so only when it last did 12 ms or more before:
// the loading screen's steps are a few hundred, most under a millisecond, and
// each waiting for a display frame held the show's start by four seconds; the
// display still shows the bar at each of its frames. For the show every
// present waits, as each of its frames is one the display shows.
enum class BrowserPacing { Loading, Show };
void SetBrowserPacing(BrowserPacing pacing);
#endif

} // namespace Graphics
} // namespace Halvex
