/*
 * Runs an OpenGL device on a Win32 window through WGL. The constructor takes the window's device
 * context, and MakeContext turns the depth format and sample count into a pixel format, sets it,
 * creates the rendering context and leaves it current. For a sample count of 1 or more the format
 * comes from MultisampleFormat, which also loads the GL functions through a temporary context.
 * Present then pumps messages and swaps buffers, while MakeCurrent compares against the shared
 * currentDevice pointer to skip needless context switches.
 */
#include "WINGLDevice.h"

#include "GLFunctions.h"
#include "halvex/platform/Win32Window.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/UtilsException.h"

#include <GL/wglext.h>

namespace Halvex {
namespace Graphics {

namespace {

// The device whose context is current, or null before the first one is made. MakeCurrent trusts
// this pointer instead of asking WGL, so code that switches contexts has to keep it in step.
WINGLDevice* currentDevice = nullptr;

const char* const missingExtensions =
    "Backend error: All OpenGL extensions could not be loaded. The display drivers may be outdated or the display "
    "adapter is not Halvex-capable.";

// OpenGL 1.1 names live in opengl32.dll; wglGetProcAddress knows only the rest.
void* Resolve(const char* name)
{
    // wglGetProcAddress needs a current context, so Resolve must not be used before one has been
    // made current.
    void* address = reinterpret_cast<void*>(wglGetProcAddress(name));
    if (!address) {
        address = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("opengl32.dll"), name));
    }
    return address;
}

// Valid but unsupported formats fail with ErrorUnsupported inside the switch; a value outside the
// enumeration falls through to the last throw.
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

PIXELFORMATDESCRIPTOR ClassicFormat(int depth, int stencil)
{
    // Zeroed first so that the fields not set below ask for nothing.
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof(format);
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cDepthBits = BYTE(depth);
    format.cStencilBits = BYTE(stencil);
    format.iLayerType = PFD_MAIN_PLANE;
    return format;
}

// A multisampled pixel format can only be asked for through an extension,
// and extensions only load with a context current: a throwaway window and
// context serve for that.
int MultisampleFormat(HDC target, int depth, int stencil, int count)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "Halvex";
    // The result is ignored: on a later call the name is already registered, and CreateWindowExA
    // uses the existing class.
    RegisterClassA(&windowClass);
    HWND temporary = CreateWindowExA(0, "Halvex", "Halvex", WS_POPUP, 0, 0, 32, 32, nullptr, nullptr,
                                     windowClass.hInstance, nullptr);
    HDC temporaryDc = GetDC(temporary);
    const PIXELFORMATDESCRIPTOR classic = ClassicFormat(depth, stencil);
    // Windows lets a window's pixel format be set once, so this trial format goes on the temporary
    // window and leaves the real one free for the multisampled format.
    SetPixelFormat(temporaryDc, ChoosePixelFormat(temporaryDc, &classic), &classic);
    HGLRC temporaryContext = wglCreateContext(temporaryDc);
    wglMakeCurrent(temporaryDc, temporaryContext);
    const bool loaded = LoadGLFunctions(Resolve);
    int chosen = 0;
    UINT found = 0;
    if (loaded) {
        // Name and value pairs ended by a zero. With a count of 4 this asks for one sample buffer
        // holding at least 4 samples per pixel.
        const int attributes[] = {WGL_DRAW_TO_WINDOW_ARB, 1, WGL_SUPPORT_OPENGL_ARB, 1,
                                  WGL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB, WGL_COLOR_BITS_ARB, 24,
                                  WGL_ALPHA_BITS_ARB, 8, WGL_DEPTH_BITS_ARB, depth, WGL_STENCIL_BITS_ARB, stencil,
                                  WGL_DOUBLE_BUFFER_ARB, 1, WGL_SAMPLE_BUFFERS_ARB, 1, WGL_SAMPLES_ARB, count,
                                  WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB, 0, 0};
        const float noFloats[] = {0, 0};
        // Asks about the real window's device context, not the temporary one, and accepts at most
        // one format; found stays 0 when nothing matches.
        reinterpret_cast<PFNWGLCHOOSEPIXELFORMATARBPROC>(gl.ChooseFormat)(target, attributes, noFloats, 1, &chosen,
                                                                          &found);
    }
    // The temporary objects go before either failure is reported, so the throws below leave none
    // of them behind.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(temporaryContext);
    ReleaseDC(temporary, temporaryDc);
    DestroyWindow(temporary);
    if (!loaded) {
        throw Exception(missingExtensions, ErrorUnsupported);
    }
    if (found == 0) {
        throw Utils::UtilsException("Unable to find a multisampled pixel format", ErrorDeviceCreation);
    }
    return chosen;
}

// The context is made before the device object exists, so a failure cannot leak it.
HGLRC MakeContext(HDC dc, DepthStencilFormat format, int multisampleCount)
{
    int depth, stencil;
    DepthBits(format, &depth, &stencil);
    const PIXELFORMATDESCRIPTOR classic = ClassicFormat(depth, stencil);
    // A count of 0 lets ChoosePixelFormat pick the nearest match to the descriptor; a count of 4
    // goes through the extension.
    const int chosen = multisampleCount < 1 ? ChoosePixelFormat(dc, &classic)
                                            : MultisampleFormat(dc, depth, stencil, multisampleCount);
    // ChoosePixelFormat reports failure as 0. The format must be set before wglCreateContext,
    // which builds the context for the format the device context has.
    if (chosen == 0 || !SetPixelFormat(dc, chosen, &classic)) {
        throw Utils::UtilsException("Unable to set the pixel format", ErrorDeviceCreation);
    }
    HGLRC context = wglCreateContext(dc);
    if (!context || !wglMakeCurrent(dc, context)) {
        if (context) {
            wglDeleteContext(context);
        }
        throw Utils::UtilsException("Unable to create the OpenGL context", ErrorDeviceCreation);
    }
    // With a count of 1 or more MultisampleFormat has already loaded the functions, so loading is
    // left to the plain path, now that its context is current.
    if (multisampleCount < 1 && !LoadGLFunctions(Resolve)) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
        throw Exception(missingExtensions, ErrorUnsupported);
    }
    return context;
}

} // namespace

// The members are initialised in the order the class declares them: deviceContext has to stay
// ahead of context, because MakeContext reads it.
WINGLDevice::WINGLDevice(Window* window, DepthStencilFormat depthFormat, int multisampleCount, int options,
                         ShadingContextFactory makeShadingContext)
    : GLDevice(window->GetWidth(), window->GetHeight(), nullptr), window(window),
      deviceContext(GetDC(static_cast<HWND>(window->GetHandle()))),
      context(MakeContext(deviceContext, depthFormat, multisampleCount))
{
    // MakeContext left this context current, so the pointer is set before the shading context and
    // the resources are made.
    currentDevice = this;
    try {
        shadingContext = Checked(makeShadingContext(this));
        Initialise();
    } catch (...) {
        // The destructor does not run when the constructor throws, so the work is undone here. GL
        // resources go while the context is still current, then the context itself.
        delete shadingContext;
        shadingContext = nullptr;
        ReleaseResources();
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
        currentDevice = nullptr;
        throw;
    }
    if (options & DeviceOptionFullscreen) {
        DEVMODEA mode = {};
        mode.dmSize = sizeof(mode);
        mode.dmPelsWidth = DWORD(window->GetWidth());
        mode.dmPelsHeight = DWORD(window->GetHeight());
        // Just the size is marked as set, so colour depth and refresh rate are not requested. The
        // result is ignored, so a refused mode leaves the display as it was.
        mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
        ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
    }
    // The viewer's vertical sync choice; a driver without the extension keeps its own.
    if (auto swapInterval = reinterpret_cast<PFNWGLSWAPINTERVALEXTPROC>(Resolve("wglSwapIntervalEXT"))) {
        swapInterval((options & DeviceOptionVerticalSync) ? 1 : 0);
    }
}

WINGLDevice::~WINGLDevice()
{
    ReleaseResources();
    delete shadingContext;
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    // The handle is read from the window again here, so the window must outlive the device.
    ReleaseDC(static_cast<HWND>(window->GetHandle()), deviceContext);
    if (currentDevice == this) {
        currentDevice = nullptr;
    }
}

void WINGLDevice::MakeCurrent()
{
    if (currentDevice != this) {
        wglMakeCurrent(deviceContext, context);
        currentDevice = this;
    }
}

bool WINGLDevice::Present()
{
    // A false result ends the call before the swap, whereas a close request is looked at after it,
    // so that frame is still shown.
    if (!PumpWindowMessages()) {
        return false;
    }
    MakeCurrent();
    SwapBuffers(deviceContext);
    return !ConsumeCloseRequest(window);
}

} // namespace Graphics
} // namespace Halvex
