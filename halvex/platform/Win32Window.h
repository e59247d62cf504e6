#pragma once

#include "Window.h"

#include "halvex/utils/WindowsApi.h"

namespace Halvex {

// A native Win32 window. Its window procedure hands keyboard and mouse
// messages to the input context registered for it and records close requests.
class Win32Window : public Window {
public:
    // Registers the window class (named by the title), makes the window with
    // a client area of width x height at (0, 0), shows it and gives it the
    // focus. Throws when Windows cannot make it.
    Win32Window(int width, int height, const Utils::String& title, bool decorated);
    // Wraps a window made elsewhere; nothing is created, and the destructor
    // still destroys it.
    Win32Window(HWND handle, int width, int height);
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    void SetPosition(int x, int y) override;
    void SetTitle(const Utils::String& text) override;
    void* GetHandle() override { return handle; }
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }

    // The big and small icons of the window (the launcher sets the program's own).
    void SetIcons(HICON icon);

private:
    int width;
    int height;
    HWND handle;
};

// The window procedure of every Win32Window, public so tests can send it messages.
LRESULT CALLBACK WindowProcedure(HWND handle, UINT message, WPARAM first, LPARAM second);

// Dispatches the thread's pending window messages; false as soon as a
// WM_QUIT is seen (the rest stay queued).
bool PumpWindowMessages();

// True once after the window was asked to close or the application to quit;
// the record is cleared by the call.
bool ConsumeCloseRequest(Window* window);

// The key code for a virtual key: the table's codes, every other key unchanged.
int TranslateKey(int virtualKey);

} // namespace Halvex
