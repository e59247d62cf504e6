// torvu/gui/: the launcher (its model, the GTK or Win32 dialog, the program
// icon) and the widgets drawn over the show. Above services/.
#pragma once

#include "halvex/platform/Window.h"
#include "halvex/utils/Vector2t.h"

namespace Torvu {

// The renderer a launcher chose.
enum LauncherBackend {
    LauncherBackendDirect3D9 = 1,
    LauncherBackendOpenGL = 2,
};

// The viewer's choices, read by the application to make the device and the
// viewports. The window it made is the application window.
class Launcher {
public:
    virtual ~Launcher() {}
    virtual Halvex::Window* GetWindow() = 0;
    virtual float GetAspect() = 0;
    virtual bool IsMuted() = 0;
    // Device option bits: 1 fullscreen, 2 vertical sync.
    virtual int GetOptions() = 0;
    // 0, 2, 4, 6 or 8.
    virtual int GetMultisampleCount() = 0;
    virtual Halvex::Utils::Vector2t<int> GetResolution() = 0;
    // LauncherBackendDirect3D9 or LauncherBackendOpenGL.
    virtual int GetBackend() = 0;
};

} // namespace Torvu
