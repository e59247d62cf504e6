#pragma once

#include "InputEvents.h"
#include "halvex/utils/Object.h"

namespace Halvex {
namespace Input {

class Mouse : public Object {
public:
    virtual bool HasNextEvent() = 0;
    // Throws when there is none.
    virtual MouseEvent GetNextEvent() = 0;
    virtual void HideCursor() = 0;
    virtual void ShowCursor() = 0;
    // Client coordinates of the mouse's window.
    virtual void SetCursorPosition(int x, int y) = 0;
};

} // namespace Input
} // namespace Halvex
