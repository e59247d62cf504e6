#include "OpenGLDevice.h"

#include "CGShadingContext.h"
#ifdef HALVEX_HAVE_GLSL
#include "GLSLShadingContext.h"
#endif
#include "halvex/utils/UtilsException.h"

#include <initializer_list>

#ifdef _WIN32
#include "WINGLDevice.h"
#else
#include "SDLGLDevice.h"
#endif

namespace Halvex {
namespace Graphics {

#ifdef _WIN32
namespace {

// The Cg runtime is not part of Windows: it comes with the viewer's Cg
// Toolkit or graphics drivers, and is linked to be loaded on first use. Its
// absence is found here, before the first call would end the process.
void RequireCgRuntime()
{
    for (const char* library : {"cg.dll", "cgGL.dll"}) {
        HMODULE module = LoadLibraryA(library);
        if (!module) {
            throw Utils::UtilsException(Utils::String("The \"OpenGL 2\" backend needs the NVIDIA Cg runtime, and ") + library +
                                              " could not be loaded. Install the Cg Toolkit, or choose \"Direct3D 9\".",
                            ErrorDeviceCreation);
        }
        FreeLibrary(module);
    }
}

} // namespace
#endif

Device* CreateOpenGLDevice(Window* window, DepthStencilFormat depthFormat, int multisampleCount, int options)
{
#ifdef _WIN32
    RequireCgRuntime();
    return new WINGLDevice(window, depthFormat, multisampleCount, options, CGShadingContext::Make);
#else
#ifdef HALVEX_HAVE_GLSL
    if (options & DeviceOptionShadingGLSL) {
        return new SDLGLDevice(window, depthFormat, multisampleCount, options, GLSLShadingContext::Make);
    }
#endif
    return new SDLGLDevice(window, depthFormat, multisampleCount, options, CGShadingContext::Make);
#endif
}

} // namespace Graphics
} // namespace Halvex
