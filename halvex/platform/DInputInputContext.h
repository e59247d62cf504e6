#pragma once

#include "Context.h"
#include "EventRing.h"
#include "Window.h"
#include "halvex/utils/Array.h"

#include "halvex/utils/WindowsApi.h"
#define DIRECTINPUT_VERSION 0x0800
#include <dinput.h>

namespace Halvex {
namespace Input {

class Win32Keyboard : public Keyboard {
public:
    bool HasNextEvent() override { return ring.HasNext(); }
    KeyboardEvent GetNextEvent() override;
    void Append(const KeyboardEvent& e) { ring.Append(e); }

private:
    EventRing<KeyboardEvent> ring;
};

class Win32Mouse : public Mouse {
public:
    explicit Win32Mouse(HWND window) : window(window) {}
    bool HasNextEvent() override { return ring.HasNext(); }
    MouseEvent GetNextEvent() override;
    void HideCursor() override;
    void ShowCursor() override;
    void SetCursorPosition(int x, int y) override;
    void Append(const MouseEvent& e) { ring.Append(e); }

private:
    EventRing<MouseEvent> ring;
    HWND window;
};

// A game controller read through DirectInput 8; owns its device.
class DInputJoystick : public Joystick {
public:
    static const int buttonLimit = 128;
    static const int valueCount = 12;  // 8 axes, 4 point-of-view directions

    // Throws when the data format or the cooperative level cannot be set.
    DInputJoystick(IDirectInputDevice8A* device, HWND window);
    ~DInputJoystick() override;
    DInputJoystick(const DInputJoystick&) = delete;
    DInputJoystick& operator=(const DInputJoystick&) = delete;

    int GetButtonCount() override { return int(capabilities.dwButtons); }
    int GetAxisCount() override { return int(capabilities.dwAxes); }
    bool IsButtonDown(int index) override { return index >= 0 && index < buttonLimit && buttons[index]; }
    float GetAxis(int index) override { return index >= 0 && index < valueCount ? values[index] : 0.0f; }
    void Update() override;

    // A DirectInput axis value (0..65535) as -1..1.
    static float AxisValue(LONG raw);
    // Takes the values of one read of the device.
    void Take(const DIJOYSTATE2& state);

private:
    bool buttons[buttonLimit] = {};
    float values[valueCount] = {};
    DIDEVCAPS capabilities = {};
    IDirectInputDevice8A* device;
};

// The input of one window: its messages through the window procedure, its
// game controllers through DirectInput 8. Registers itself as the receiver
// of the window's messages for its life.
class DInputInputContext : public Context {
public:
    // Throws when DirectInput cannot be started.
    explicit DInputInputContext(Window* window);
    ~DInputInputContext() override;
    DInputInputContext(const DInputInputContext&) = delete;
    DInputInputContext& operator=(const DInputInputContext&) = delete;

    void OnKeyboardEvent(int code, int kind) override;
    void OnMouseEvent(int buttons, int x, int y, int value1, int value2, int wheel, int kind) override;
    int GetJoystickCount() override { return joysticks.Count(); }
    Joystick* GetJoystick(int index) override { return joysticks[index]; }
    Keyboard* GetKeyboard() override { return keyboard; }
    Mouse* GetMouse() override { return mouse; }

private:
    static BOOL CALLBACK OnController(const DIDEVICEINSTANCEA* instance, void* self);

    Window* window;
    Win32Keyboard* keyboard;
    Win32Mouse* mouse;
    IDirectInput8A* directInput;
    Utils::Array<DInputJoystick*> joysticks;
    // A controller that could not be set up, reported after the enumeration
    // (an exception must not cross DirectInput's callback).
    Utils::String enumerationFailure;
};

// The receiver registry the window procedure dispatches through.
void SetInputReceiver(Window* window, Context* receiver);

} // namespace Input
} // namespace Halvex
