/*
 * Drains the queued keyboard and mouse events on each update and folds them into plain state that
 * can be read until the next one. Held keys and buttons carry over between updates, while presses
 * and the wheel start afresh. The cursor is pulled back to the window's centre after a move, so
 * mouse travel is measured from there.
 */
#include "InputSnapshot.h"

#include "halvex/utils/Timer.h"

#include <cstring>

namespace Torvu {

using namespace Halvex::Input;

InputSnapshot::InputSnapshot(Context* context, Halvex::Window* window)
    : context(context), keyboard(context->GetKeyboard()), mouse(context->GetMouse()), centreX(window->GetWidth() / 2),
      centreY(window->GetHeight() / 2), width(window->GetWidth()), height(window->GetHeight())
{
    mouse->HideCursor();
}

InputSnapshot::~InputSnapshot()
{
    context->Release();
}

void InputSnapshot::Update()
{
    std::memset(keyPressed, 0, sizeof keyPressed);
    wheel = 0;
    buttonsPressed = 0;
    while (keyboard->HasNextEvent()) {
        const KeyboardEvent e = keyboard->GetNextEvent();
        if (e.kind == KeyCharacter || e.code < 0 || e.code >= keyCount) {
            continue;
        }
        // Needs the old keyDown, so it comes before the line that overwrites it; a key already
        // held does not count as pressed again.
        keyPressed[e.code] = e.kind == KeyPressed && !keyDown[e.code];
        keyDown[e.code] = e.kind == KeyPressed;
        keyTime[e.code] = (float)Halvex::Utils::Now();
    }
    while (mouse->HasNextEvent()) {
        const MouseEvent e = mouse->GetNextEvent();
        switch (e.kind) {
        case MouseMove:
            // The offset is a fraction of the window size taken at construction: x = 960 with
            // centreX = 640 and width = 1280 gives 0.25.
            mouseDeltaX = float(e.x - centreX) / width;
            mouseDeltaY = float(e.y - centreY) / height;
            // Put the cursor back, so the next move is measured from the centre again.
            if (mouseDeltaX != 0 || mouseDeltaY != 0) {
                mouse->SetCursorPosition(centreX, centreY);
            }
            break;
        case MouseButtonDown:
            if (!(buttons & e.buttons)) {
                buttonsPressed |= e.buttons;
            }
            buttons |= e.buttons;
            break;
        case MouseButtonUp: buttons &= ~e.buttons; break;
        case MouseWheel: wheel = (float)e.wheel; break;
        default: break;
        }
    }
}

} // namespace Torvu
