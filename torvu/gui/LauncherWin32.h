#pragma once

#include "LauncherDialog.h"
#include "LauncherModel.h"
#include "halvex/platform/Win32Window.h"

namespace Torvu {

using DialogHandler = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// Runs the dialog resource modally with the handler as its procedure and
// returns what ended it. A dialog that cannot be shown, and any exception the
// handler throws (which also ends the dialog), reach the caller as exceptions.
INT_PTR RunDialog(int resource, DialogHandler handler);

// The viewer's choices from the launcher dialog (resource 101). Constructing
// it runs the dialog modally; it returns only after OK, with the application
// window made. Cancel and closing end the process with exit code 0.
class LauncherWin32 : public Launcher {
public:
    explicit LauncherWin32(const LauncherRequest& request);
    ~LauncherWin32() override;
    LauncherWin32(const LauncherWin32&) = delete;
    LauncherWin32& operator=(const LauncherWin32&) = delete;

    Halvex::Window* GetWindow() override { return window; }
    float GetAspect() override { return aspect; }
    bool IsMuted() override { return muted; }
    int GetOptions() override { return options; }
    int GetMultisampleCount() override { return multisampleCount; }
    Halvex::Utils::Vector2t<int> GetResolution() override { return Halvex::Utils::Vector2t<int>(width, height); }
    int GetBackend() override { return backend; }

private:
    Halvex::Win32Window* window;
    int width;
    int height;
    float aspect;
    bool muted;
    int options;
    int multisampleCount;
    int backend;
};

} // namespace Torvu
