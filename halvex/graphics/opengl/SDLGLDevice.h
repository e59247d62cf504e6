#pragma once

#include "GLDevice.h"
#include "halvex/platform/Window.h"

#include <functional>

namespace Halvex {
namespace Graphics {

// The OpenGL device on an SDL window (GLX on X11): it makes the rendering
// context, presents, pumps the window's messages and keeps track of which
// device's context is current. It owns its shading context.
class SDLGLDevice : public GLDevice {
public:
    using ShadingContextFactory = std::function<GLShadingContext*(GLDevice* device)>;

    // Throws the device-creation failures (a bad depth format, no context,
    // missing entry points). options: DeviceOption bits.
    SDLGLDevice(Window* window, DepthStencilFormat depthFormat, int multisampleCount, int options,
                ShadingContextFactory makeShadingContext);
    ~SDLGLDevice() override;

    void MakeCurrent() override;
    // Shows the frame; false when the window was closed or the application asked to quit.
    bool Present() override;

private:
    void Finish() override;

    Window* window;
    void* context;
};

} // namespace Graphics
} // namespace Halvex
