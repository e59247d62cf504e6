#pragma once

#include "halvex/platform/Context.h"
#include "halvex/platform/Window.h"

namespace Torvu {

// The keyboard and mouse as they were this frame, updated once a frame from
// the window's input context. One per process, made by the application.
class InputSnapshot {
public:
    static const int keyCount = Halvex::Input::keyCodeCount;
    static const int escapeKey = Halvex::Input::KeyEscape;

    // Takes over the context (it deletes it with itself) and hides the cursor.
    InputSnapshot(Halvex::Input::Context* context, Halvex::Window* window);
    ~InputSnapshot();
    InputSnapshot(const InputSnapshot&) = delete;
    InputSnapshot& operator=(const InputSnapshot&) = delete;

    void Update();

    bool IsKeyDown(int code) const { return code >= 0 && code < keyCount && keyDown[code]; }
    // Escape is down and went down during the last update.
    bool EscapePressed() const { return keyDown[escapeKey] && keyPressed[escapeKey]; }

    Halvex::Input::Context* context;
    Halvex::Input::Keyboard* keyboard;
    Halvex::Input::Mouse* mouse;
    float mouseDeltaX = 0;
    float mouseDeltaY = 0;
    int centreX;
    int centreY;
    int width;
    int height;
    int buttons = 0;
    int buttonsPressed = 0;
    bool keyDown[keyCount] = {};
    bool keyPressed[keyCount] = {};
    float wheel = 0;
    float keyTime[keyCount] = {};
};

} // namespace Torvu
