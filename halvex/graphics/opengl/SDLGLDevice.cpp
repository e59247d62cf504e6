#include "SDLGLDevice.h"

#include "OpenGLDevice.h"

#include "GLFunctions.h"
#include "halvex/platform/SDLWindow.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/UtilsException.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace Halvex {
namespace Graphics {

namespace {

// The device whose context is current.
SDLGLDevice* currentDevice = nullptr;

void* Resolve(const char* name) { return SDL_GL_GetProcAddress(name); }

#ifdef __EMSCRIPTEN__
// The browser shows a frame when the page's script returns to it: a present
// gives control back until the next animation frame, and the show's loop
// (and the loading screen's steps) go on from there.
EM_JS(void, WaitForAnimationFrame, (), {
    Asyncify.handleSleep(function(wakeUp) { requestAnimationFrame(function() { wakeUp(); }); });
});

BrowserPacing pacing = BrowserPacing::Loading;
// When the page last handed control back, in milliseconds since it opened.
double lastWaitEndMs = -1e9;
// Below a 60 Hz display frame, so that a step that gives control back then
// still meets the display's next frame.
const double loadingWaitEveryMs = 12.0;
#endif

void DepthBits(DepthStencilFormat format, int* depth, int* stencil)
{
    switch (format) {
    case DepthStencilFormatD16: *depth = 16; *stencil = 0; return;
    case DepthStencilFormatD24S8: *depth = 24; *stencil = 8; return;
    case DepthStencilFormatD32F:
    case DepthStencilFormatReserved: throw Exception("Depth buffer format not supported", ErrorUnsupported);
    }
    throw Exception("DepthStencilFromat not recognized", ErrorEnumOutOfRange);
}

// The context is made before the device object exists, so a failure cannot leak it.
void* MakeContext(Window* window, DepthStencilFormat format, int multisampleCount)
{
    int depth, stencil;
    DepthBits(format, &depth, &stencil);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, stencil);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisampleCount > 1 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisampleCount > 1 ? multisampleCount : 0);
#ifdef HALVEX_GLES
    // OpenGL ES 3.0: WebGL 2 in the browser.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#endif
    SDL_GLContext context = SDL_GL_CreateContext(static_cast<SDL_Window*>(window->GetHandle()));
    if (!context) {
        throw Utils::UtilsException(Utils::String("Unable to create the OpenGL context: ") + SDL_GetError(),
                                    ErrorDeviceCreation);
    }
    if (!LoadGLFunctions(Resolve)) {
        SDL_GL_DeleteContext(context);
        throw Exception("Backend error: All OpenGL extensions could not be loaded. The display drivers may be outdated "
                        "or the display adapter is not Halvex-capable.",
                        ErrorUnsupported);
    }
    return context;
}

} // namespace

SDLGLDevice::SDLGLDevice(Window* window, DepthStencilFormat depthFormat, int multisampleCount, int options,
                         ShadingContextFactory makeShadingContext)
    : GLDevice(window->GetWidth(), window->GetHeight(), nullptr), window(window),
      context(MakeContext(window, depthFormat, multisampleCount))
{
    currentDevice = this;
    try {
        shadingContext = Checked(makeShadingContext(this));
        Initialise();
    } catch (...) {
        delete shadingContext;
        shadingContext = nullptr;
        ReleaseResources();
        SDL_GL_DeleteContext(context);
        currentDevice = nullptr;
        throw;
    }
    SDL_Window* sdlWindow = static_cast<SDL_Window*>(window->GetHandle());
    if (options & DeviceOptionFullscreen) {
        SDL_DisplayMode mode;
        if (SDL_GetWindowDisplayMode(sdlWindow, &mode) == 0) {
            mode.w = window->GetWidth();
            mode.h = window->GetHeight();
            SDL_SetWindowDisplayMode(sdlWindow, &mode);
        }
        SDL_SetWindowFullscreen(sdlWindow, SDL_WINDOW_FULLSCREEN);
    }
    // The viewer's vertical sync choice; a driver that cannot change it keeps its own.
    SDL_GL_SetSwapInterval((options & DeviceOptionVerticalSync) ? 1 : 0);
}

// Mesa's software rasteriser renders each flushed scene on worker threads and
// stops them when the display closes. A scene still queued then (the last
// frame, never presented, is flushed when the context is released) can race
// that stop: one worker takes the stop signal and exits while the other
// waits for it at a barrier, and closing the display hangs for ever. So
// every command is finished while the context is still current, before
// anything is released, and again before the context goes.
void SDLGLDevice::Finish()
{
    SDL_Window* sdlWindow = static_cast<SDL_Window*>(window->GetHandle());
    SDL_GL_MakeCurrent(sdlWindow, context);
    currentDevice = this;
    glFinish();
}

SDLGLDevice::~SDLGLDevice()
{
    Finish();
    ReleaseResources();
    delete shadingContext;
    Finish();
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window->GetHandle()), nullptr);
    SDL_GL_DeleteContext(context);
    currentDevice = nullptr;
}

void SDLGLDevice::MakeCurrent()
{
    if (currentDevice != this) {
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window->GetHandle()), context);
        currentDevice = this;
    }
}

bool SDLGLDevice::Present()
{
    PumpWindowMessages();
    if (ConsumeCloseRequest(window)) {
        return false;
    }
    MakeCurrent();
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window->GetHandle()));
#ifdef __EMSCRIPTEN__
    if (pacing == BrowserPacing::Show || emscripten_get_now() - lastWaitEndMs >= loadingWaitEveryMs) {
        WaitForAnimationFrame();
        lastWaitEndMs = emscripten_get_now();
    }
#endif
    return true;
}

#ifdef __EMSCRIPTEN__
void SetBrowserPacing(BrowserPacing chosen) { pacing = chosen; }
#endif

} // namespace Graphics
} // namespace Halvex
