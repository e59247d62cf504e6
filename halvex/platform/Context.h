#pragma once

#include "Joystick.h"
#include "Keyboard.h"
#include "Mouse.h"

namespace Halvex {
namespace Input {

// The input of one window: its keyboard, its mouse and the attached game
// controllers. Made after the window, deleted before it; owns its devices.
class Context : public Object {
public:
    virtual void OnKeyboardEvent(int code, int kind) = 0;
    virtual void OnMouseEvent(int buttons, int x, int y, int value1, int value2, int wheel, int kind) = 0;
    virtual int GetJoystickCount() = 0;
    virtual Joystick* GetJoystick(int index) = 0;
    virtual Keyboard* GetKeyboard() = 0;
    virtual Mouse* GetMouse() = 0;
};

} // namespace Input
} // namespace Halvex
