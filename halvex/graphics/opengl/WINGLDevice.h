#pragma once

#include "GLDevice.h"
#include "halvex/platform/Window.h"

#include <functional>

#include "halvex/utils/WindowsApi.h"

namespace Halvex {
namespace Graphics {

// The OpenGL device on a Win32 window through WGL: it chooses the pixel
// format, makes the rendering context, presents, pumps the window's messages
// and keeps track of which device's context is current. It owns its shading
// context.
class WINGLDevice : public GLDevice {
public:
    using ShadingContextFactory = std::function<GLShadingContext*(GLDevice* device)>;

    // Throws the device-creation failures (a bad depth format, no pixel
    // format or context, missing entry points). options: DeviceOption bits.
    WINGLDevice(Window* window, DepthStencilFormat depthFormat, int multisampleCount, int options,
                ShadingContextFactory makeShadingContext);
    ~WINGLDevice() override;

    void MakeCurrent() override;
    // Shows the frame; false when the window was closed or the application asked to quit.
    bool Present() override;

private:
    Window* window;
    HDC deviceContext;
    HGLRC context;
};

} // namespace Graphics
} // namespace Halvex
