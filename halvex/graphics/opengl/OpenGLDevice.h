#pragma once

#include "halvex/graphics/Device.h"
#include "halvex/platform/Window.h"

namespace Halvex {
namespace Graphics {

// Makes the OpenGL device for a window with its Cg shading context, linked
// both ways, with the default states set. options: DeviceOption bits.
Device* CreateOpenGLDevice(Window* window, DepthStencilFormat depthFormat, int multisampleCount, int options);

} // namespace Graphics
} // namespace Halvex
