#pragma once

#include "Window.h"

struct SDL_Window;

namespace Halvex {

// A window made with SDL, always able to take an OpenGL context. The GLX
// visual is chosen when the window is made, so the multisample count of the
// device to come is given here.
class SDLWindow : public Window {
public:
    // Throws when SDL cannot make the window.
    SDLWindow(int width, int height, const Utils::String& title, bool decorated, int multisampleCount = 0);
    ~SDLWindow() override;
    SDLWindow(const SDLWindow&) = delete;
    SDLWindow& operator=(const SDLWindow&) = delete;

    void SetPosition(int x, int y) override;
    void SetTitle(const Utils::String& text) override;
    void* GetHandle() override { return window; }
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }

    unsigned GetId() const { return id; }
    // rgba: width * height pixels of four bytes, red first.
    void SetIcon(int iconWidth, int iconHeight, const unsigned char* rgba);

private:
    int width;
    int height;
    SDL_Window* window;
    unsigned id;
};

// Drains SDL's event queue, where a Win32 program pumps its window messages:
// input goes to the context registered for its window, close requests and
// quit messages are recorded.
void PumpWindowMessages();

// True once after the window was asked to close or the application to quit;
// the record is cleared by the call.
bool ConsumeCloseRequest(Window* window);

// The key code for an SDL key (layout-aware for letters), 0 for keys without one.
int TranslateKey(int sdlKeycode, int sdlScancode);

} // namespace Halvex
