#pragma once

#include "Context.h"
#include "EventRing.h"
#include "Window.h"
#include "halvex/utils/Array.h"

struct _SDL_Joystick;

namespace Halvex {
namespace Input {

class SDLKeyboard : public Keyboard {
public:
    bool HasNextEvent() override { return ring.HasNext(); }
    KeyboardEvent GetNextEvent() override;
    void Append(const KeyboardEvent& e) { ring.Append(e); }

private:
    EventRing<KeyboardEvent> ring;
};

class SDLMouse : public Mouse {
public:
    explicit SDLMouse(Window* window) : window(window) {}
    bool HasNextEvent() override { return ring.HasNext(); }
    MouseEvent GetNextEvent() override;
    void HideCursor() override;
    void ShowCursor() override;
    void SetCursorPosition(int x, int y) override;
    void Append(const MouseEvent& e) { ring.Append(e); }

private:
    EventRing<MouseEvent> ring;
    Window* window;
};

class SDLJoystick : public Joystick {
public:
    static const int buttonLimit = 128;
    static const int valueCount = 12;  // 8 axes, 4 point-of-view directions

    // Opens the controller SDL lists at deviceIndex; throws when it cannot.
    explicit SDLJoystick(int deviceIndex);
    ~SDLJoystick() override;

    int GetButtonCount() override { return buttonCount; }
    int GetAxisCount() override { return axisCount; }
    bool IsButtonDown(int index) override { return index >= 0 && index < buttonLimit && buttons[index]; }
    float GetAxis(int index) override { return index >= 0 && index < valueCount ? values[index] : 0.0f; }
    void Update() override;

    // An SDL axis value (-32768..32767) as -1..1.
    static float AxisValue(int raw);
    // An SDL hat position as hundredths of degrees, 4294967295 when centred.
    static float PointOfView(int hat);

private:
    _SDL_Joystick* joystick;
    int buttonCount;
    int axisCount;
    bool buttons[buttonLimit] = {};
    float values[valueCount] = {};
};

// The input of one window through SDL. Registers itself as the receiver of the
// window's events for its life.
class SDLInputContext : public Context {
public:
    explicit SDLInputContext(Window* window);
    ~SDLInputContext() override;
    SDLInputContext(const SDLInputContext&) = delete;
    SDLInputContext& operator=(const SDLInputContext&) = delete;

    void OnKeyboardEvent(int code, int kind) override;
    void OnMouseEvent(int buttons, int x, int y, int value1, int value2, int wheel, int kind) override;
    int GetJoystickCount() override { return joysticks.Count(); }
    Joystick* GetJoystick(int index) override { return joysticks[index]; }
    Keyboard* GetKeyboard() override { return keyboard; }
    Mouse* GetMouse() override { return mouse; }

private:
    Window* window;
    SDLKeyboard* keyboard;
    SDLMouse* mouse;
    Utils::Array<SDLJoystick*> joysticks;
};

// The receiver registry the message pump dispatches through.
void SetInputReceiver(Window* window, Context* receiver);

} // namespace Input
} // namespace Halvex
