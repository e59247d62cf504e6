#pragma once

#include "halvex/utils/Object.h"

namespace Halvex {
namespace Input {

// A game controller, read on Update: axes 0-7 in -1..1, values 8-11 the four
// point-of-view directions in hundredths of degrees (4294967295 centred).
class Joystick : public Object {
public:
    virtual int GetButtonCount() = 0;
    virtual int GetAxisCount() = 0;
    virtual bool IsButtonDown(int index) = 0;
    virtual float GetAxis(int index) = 0;
    virtual void Update() = 0;
};

} // namespace Input
} // namespace Halvex
