/*
 * Collects the input of an SDL window and its game controllers. OnKeyboardEvent and OnMouseEvent
 * append to rings that GetNextEvent drains, while controllers are opened at construction and read
 * on Update. Axis and hat readings are converted to the scales DirectInput gives, so callers see
 * the same values on both platforms.
 */
#include "SDLInputContext.h"

#include "halvex/utils/UtilsException.h"

#include <SDL.h>

namespace Halvex {
namespace Input {

KeyboardEvent SDLKeyboard::GetNextEvent()
{
    return ring.Next("GetNextEvent(): No events in queue for keyboard (Use HasNextEvent() to check if events are available)");
}

MouseEvent SDLMouse::GetNextEvent()
{
    return ring.Next("GetNextEvent(): No events in queue for mouse (Use HasNextEvent() to check if events are available)");
}

void SDLMouse::HideCursor()
{
    SDL_ShowCursor(SDL_DISABLE);
}

void SDLMouse::ShowCursor()
{
    SDL_ShowCursor(SDL_ENABLE);
}

void SDLMouse::SetCursorPosition(int x, int y)
{
    SDL_WarpMouseInWindow(static_cast<SDL_Window*>(window->GetHandle()), x, y);
}

SDLJoystick::SDLJoystick(int deviceIndex) : joystick(SDL_JoystickOpen(deviceIndex)), buttonCount(0), axisCount(0)
{
    if (!joystick) {
        throw Utils::UtilsException(Utils::String("Unable to open input device: ") + SDL_GetError());
    }
    buttonCount = SDL_JoystickNumButtons(joystick);
    // The counts are capped so that the loops in Update stay within the stored buttons and the 8
    // axis slots.
    buttonCount = buttonCount > buttonLimit ? buttonLimit : buttonCount;
    axisCount = SDL_JoystickNumAxes(joystick);
    axisCount = axisCount > 8 ? 8 : axisCount;
}

SDLJoystick::~SDLJoystick()
{
    SDL_JoystickClose(joystick);
}

float SDLJoystick::AxisValue(int raw)
{
    // SDL's range -32768..32767 is DirectInput's 0..65535 shifted down.
    const float value = (raw + 32768) / 32768.0f - 1.0f;
    // Raw -32768 gives -1, 0 gives 0 and 32767 about 0.99997.
    return value < -1.0f ? -1.0f : value > 1.0f ? 1.0f : value;
}

// Turns a hat position into hundredths of a degree clockwise from up, so right is 9000. Centred,
// or an impossible combination, gives the large value that stands for no direction.
float SDLJoystick::PointOfView(int hat)
{
    switch (hat) {
    case SDL_HAT_UP: return 0.0f;
    case SDL_HAT_RIGHTUP: return 4500.0f;
    case SDL_HAT_RIGHT: return 9000.0f;
    case SDL_HAT_RIGHTDOWN: return 13500.0f;
    case SDL_HAT_DOWN: return 18000.0f;
    case SDL_HAT_LEFTDOWN: return 22500.0f;
    case SDL_HAT_LEFT: return 27000.0f;
    case SDL_HAT_LEFTUP: return 31500.0f;
    }
    return 4294967295.0f;
}

void SDLJoystick::Update()
{
    // Refreshes SDL's joystick state, which the getters below read.
    SDL_JoystickUpdate();
    for (int i = 0; i < buttonLimit; ++i) {
        // Slots beyond the controller's own buttons read as released, and missing axes below as 0.
        buttons[i] = i < buttonCount && SDL_JoystickGetButton(joystick, i) != 0;
    }
    for (int i = 0; i < 8; ++i) {
        values[i] = i < axisCount ? AxisValue(SDL_JoystickGetAxis(joystick, i)) : 0.0f;
    }
    const int hats = SDL_JoystickNumHats(joystick);
    for (int i = 0; i < 4; ++i) {
        // Missing hats count as centred, because 0 would mean up.
        values[8 + i] = PointOfView(i < hats ? SDL_JoystickGetHat(joystick, i) : SDL_HAT_CENTERED);
    }
}

SDLInputContext::SDLInputContext(Window* window)
    : window(window), keyboard(new SDLKeyboard), mouse(new SDLMouse(window))
{
    // If the subsystem cannot start, the context simply has no controllers; keyboard and mouse
    // still work.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            joysticks.Add(new SDLJoystick(i));
        }
    }
    // Registered last, when the devices that take the events exist.
    SetInputReceiver(window, this);
}

SDLInputContext::~SDLInputContext()
{
    SetInputReceiver(window, nullptr);
    // Controllers are closed before the joystick subsystem they belong to is shut down.
    for (int i = 0; i < joysticks.Count(); ++i) {
        joysticks[i]->Release();
    }
    if (SDL_WasInit(SDL_INIT_JOYSTICK)) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    keyboard->Release();
    mouse->Release();
}

void SDLInputContext::OnKeyboardEvent(int code, int kind)
{
    keyboard->Append(KeyboardEvent{code, kind});
}

void SDLInputContext::OnMouseEvent(int buttons, int x, int y, int value1, int value2, int wheel, int kind)
{
    mouse->Append(MouseEvent{buttons, x, y, value1, value2, wheel, kind});
}

} // namespace Input
} // namespace Halvex
