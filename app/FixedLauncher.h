#pragma once

// A launcher that asks nothing: the programs that run the show unattended
// (capture, benchmark) give its choices on their command lines.

#include "torvu/gui/Launcher.h"
#include "halvex/utils/Ref.h"

#ifdef _WIN32
#include "halvex/platform/Win32Window.h"
#else
#include "halvex/platform/SDLWindow.h"
#endif

namespace App {

#ifdef _WIN32
// On Windows: a plain Win32 window, drawn by the Direct3D 9 device unless
// the OpenGL one is asked for.
class FixedLauncher : public Torvu::Launcher {
public:
    FixedLauncher(int width, int height, int multisample, const Halvex::Utils::String& title,
                  int backend = Torvu::LauncherBackendDirect3D9)
        : window(new Halvex::Win32Window(width, height, title, false)), width(width), height(height),
          multisample(multisample), backend(backend)
    {
    }
    Halvex::Window* GetWindow() override { return window.Get(); }
    float GetAspect() override { return float(width) / float(height); }
    bool IsMuted() override { return true; }
    int GetOptions() override { return 0; }
    int GetMultisampleCount() override { return multisample; }
    Halvex::Utils::Vector2t<int> GetResolution() override { return Halvex::Utils::Vector2t<int>(width, height); }
    int GetBackend() override { return backend; }

private:
    Halvex::Ref<Halvex::Win32Window> window;
    int width, height, multisample;
    int backend;
};
#else
class FixedLauncher : public Torvu::Launcher {
public:
    // The window is made with the multisampled visual the device will need.
    FixedLauncher(int width, int height, int multisample, const Halvex::Utils::String& title, int deviceOptions = 0)
        : window(new Halvex::SDLWindow(width, height, title, false, multisample)), width(width), height(height),
          multisample(multisample), deviceOptions(deviceOptions)
    {
    }
    // Over a window that outlives this launcher: it keeps a reference for its life.
    FixedLauncher(Halvex::SDLWindow* shared, int multisample, int deviceOptions)
        : window(Halvex::Ref<Halvex::SDLWindow>::Share(shared)), width(shared->GetWidth()), height(shared->GetHeight()),
          multisample(multisample), deviceOptions(deviceOptions)
    {
    }
    Halvex::Window* GetWindow() override { return window.Get(); }
    float GetAspect() override { return float(width) / float(height); }
    bool IsMuted() override { return true; }
    int GetOptions() override { return deviceOptions; }
    int GetMultisampleCount() override { return multisample; }
    Halvex::Utils::Vector2t<int> GetResolution() override { return Halvex::Utils::Vector2t<int>(width, height); }
    int GetBackend() override { return Torvu::LauncherBackendOpenGL; }

private:
    Halvex::Ref<Halvex::SDLWindow> window;
    int width, height, multisample;
    int deviceOptions = 0;
};

#endif

} // namespace App
