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

} // namespace Graphics
} // namespace Halvex
