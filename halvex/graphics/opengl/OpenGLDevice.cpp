/*
 * Builds the platform's OpenGL device and hands it a factory for its shading context, since the
 * context takes the device as an argument. The window system is chosen at compile time, the
 * shading language by build and options.
 */
#include "OpenGLDevice.h"

#ifdef HALVEX_HAVE_CG
#include "CGShadingContext.h"
#endif
#include "GLSLShadingContext.h"
#include "halvex/utils/UtilsException.h"

#ifdef _WIN32
#include "WINGLDevice.h"
#else
#include "SDLGLDevice.h"
#endif

namespace Halvex {
namespace Graphics {

#ifdef _WIN32
using PlatformGLDevice = WINGLDevice;
#else
using PlatformGLDevice = SDLGLDevice;
#endif

bool OpenGLHasCg()
{
#ifdef HALVEX_HAVE_CG
    return true;
#else
    return false;
#endif
}

GLSLTarget OpenGLShadingTarget() { return GLSLShadingContext::Target(); }

Device* CreateOpenGLDevice(Window* window, DepthStencilFormat depthFormat, int multisampleCount, int options,
                           std::shared_ptr<const GLSLTranslations> translations)
{
#ifdef HALVEX_HAVE_CG
    // A clear bit selects Cg; in a build without Cg the bit has no effect here.
    if (!(options & DeviceOptionShadingGLSL)) {
        return new PlatformGLDevice(window, depthFormat, multisampleCount, options, CGShadingContext::Make);
    }
#endif
    const bool packedOnly = (options & DeviceOptionGLSLPackedOnly) != 0;
    // The lambda captures the shared pointer by value, so the translations live at least as long
    // as the function object.
    return new PlatformGLDevice(window, depthFormat, multisampleCount, options,
                                [translations, packedOnly](GLDevice* device) -> GLShadingContext* {
                                    return new GLSLShadingContext(device, translations, packedOnly);
                                });
}

} // namespace Graphics
} // namespace Halvex
