#include "OpenGLDevice.h"

#include "CGShadingContext.h"
#include "SDLGLDevice.h"

namespace Halvex {
namespace Graphics {

Device* CreateOpenGLDevice(Window* window, DepthStencilFormat depthFormat, int multisampleCount, int options)
{
    return new SDLGLDevice(window, depthFormat, multisampleCount, options, CGShadingContext::Make);
}

} // namespace Graphics
} // namespace Halvex
