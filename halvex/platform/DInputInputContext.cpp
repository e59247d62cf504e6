/*
 * Collects the input of a Win32 window and its game controllers. Keyboard and mouse events are
 * pushed in through OnKeyboardEvent and OnMouseEvent and wait in rings until the application takes
 * them with GetNextEvent. Controllers are found once, when the context is constructed, and are
 * read when Update is called on them. The context is registered as the window's receiver after its
 * devices exist and unregistered before they are released.
 */
#include "DInputInputContext.h"

#include "halvex/utils/UtilsException.h"

namespace Halvex {
namespace Input {

KeyboardEvent Win32Keyboard::GetNextEvent()
{
    return ring.Next("GetNextEvent(): No events in queue for keyboard (Use HasNextEvent() to check if events are available)");
}

MouseEvent Win32Mouse::GetNextEvent()
{
    return ring.Next("GetNextEvent(): No events in queue for mouse (Use HasNextEvent() to check if events are available)");
}

// Windows keeps a display counter rather than a flag: two calls here need two ShowCursor calls
// before the cursor is visible again. The leading :: reaches the Windows function, which the
// member of the same name hides.
void Win32Mouse::HideCursor()
{
    ::ShowCursor(FALSE);
}

void Win32Mouse::ShowCursor()
{
    ::ShowCursor(TRUE);
}

void Win32Mouse::SetCursorPosition(int x, int y)
{
    POINT point = {x, y};
    // SetCursorPos takes screen coordinates. If the client area starts at (100, 50), the point
    // (10, 20) becomes (110, 70).
    ClientToScreen(window, &point);
    SetCursorPos(point.x, point.y);
}

// Takes over the caller's reference to the device. Both failure paths release it themselves, since
// the destructor does not run after a throwing constructor.
DInputJoystick::DInputJoystick(IDirectInputDevice8A* device, HWND window) : device(device)
{
    // DirectInput requires the size to be filled in before the call.
    capabilities.dwSize = sizeof(capabilities);
    device->GetCapabilities(&capabilities);
    // This format makes the device report a DIJOYSTATE2, the structure Update reads; the two must
    // change together.
    if (FAILED(device->SetDataFormat(&c_dfDIJoystick2))) {
        device->Release();
        throw Utils::UtilsException("Unable to set data format for input device");
    }
    if (FAILED(device->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_FOREGROUND))) {
        device->Release();
        throw Utils::UtilsException("Unable to set cooperative level for input device");
    }
}

DInputJoystick::~DInputJoystick()
{
    device->Release();
}

float DInputJoystick::AxisValue(LONG raw)
{
    // Maps 0 to -1, 32768 to 0 and 65535 to about 0.99997; the clamp catches values outside that
    // range.
    const float value = raw / 32768.0f - 1.0f;
    return value < -1.0f ? -1.0f : value > 1.0f ? 1.0f : value;
}

void DInputJoystick::Take(const DIJOYSTATE2& state)
{
    for (int i = 0; i < buttonLimit; ++i) {
        buttons[i] = state.rgbButtons[i] != 0;
    }
    // This order fixes the indices GetAxis answers to: 0 to 5 are the position and rotation axes,
    // 6 and 7 the sliders.
    const LONG axes[8] = {state.lX, state.lY, state.lZ, state.lRx, state.lRy, state.lRz, state.rglSlider[0],
                          state.rglSlider[1]};
    for (int i = 0; i < 8; ++i) {
        values[i] = AxisValue(axes[i]);
    }
    for (int i = 0; i < 4; ++i) {
        values[8 + i] = float(state.rgdwPOV[i]);
    }
}

void DInputJoystick::Update()
{
    const HRESULT acquired = device->Acquire();
    if (acquired == DIERR_INVALIDPARAM) {
        throw Utils::UtilsException("Unable to acquire input device: Invalid parameter");
    }
    if (acquired == DIERR_NOTINITIALIZED) {
        throw Utils::UtilsException("Unable to acquire input device: Not initialized");
    }
    // The foreground cooperative level also gives this result while the window is in the
    // background.
    if (acquired == DIERR_OTHERAPPHASPRIO) {
        return;  // another application has the device; the last values stand
    }
    const HRESULT polled = device->Poll();
    // DI_NOEFFECT is a success: the device does not need polling.
    if (polled != DI_OK && polled != DI_NOEFFECT) {
        throw Utils::UtilsException("Unable to poll input device");
    }
    DIJOYSTATE2 state = {};
    // A failed read keeps the previous values.
    if (SUCCEEDED(device->GetDeviceState(sizeof(state), &state))) {
        Take(state);
    }
    device->Unacquire();
}

DInputInputContext::DInputInputContext(Window* window)
    : window(window), keyboard(nullptr), mouse(nullptr), directInput(nullptr)
{
    if (FAILED(DirectInput8Create(GetModuleHandleA(nullptr), 0x0800, IID_IDirectInput8A,
                                  reinterpret_cast<void**>(&directInput), nullptr))) {
        throw Utils::UtilsException("Unable to create the DirectInput interface");
    }
    // OnController runs inside this call, so joysticks and enumerationFailure are final when it
    // returns.
    directInput->EnumDevices(DI8DEVCLASS_GAMECTRL, OnController, this, DIEDFL_ATTACHEDONLY);
    if (enumerationFailure.Length() > 0) {
        // The destructor will not run after the throw, so the controllers already set up are
        // released here, before DirectInput.
        for (int i = 0; i < joysticks.Count(); ++i) {
            joysticks[i]->Release();
        }
        directInput->Release();
        throw Utils::UtilsException(enumerationFailure);
    }
    keyboard = new Win32Keyboard;
    mouse = new Win32Mouse(static_cast<HWND>(window->GetHandle()));
    SetInputReceiver(window, this);
}

BOOL CALLBACK DInputInputContext::OnController(const DIDEVICEINSTANCEA* instance, void* self)
{
    DInputInputContext* context = static_cast<DInputInputContext*>(self);
    IDirectInputDevice8A* device = nullptr;
    // A controller that cannot be created is passed over; one that fails during set-up stops the
    // enumeration and leaves its message for the constructor.
    if (SUCCEEDED(context->directInput->CreateDevice(instance->guidInstance, &device, nullptr))) {
        try {
            context->joysticks.Add(new DInputJoystick(device, static_cast<HWND>(context->window->GetHandle())));
        } catch (const Exception& e) {
            context->enumerationFailure = e.GetMessage();
            return DIENUM_STOP;
        }
    }
    return DIENUM_CONTINUE;
}

DInputInputContext::~DInputInputContext()
{
    // Unregistered first, so no window message can reach a released keyboard or mouse.
    SetInputReceiver(window, nullptr);
    for (int i = 0; i < joysticks.Count(); ++i) {
        joysticks[i]->Release();
    }
    keyboard->Release();
    mouse->Release();
    directInput->Release();
}

void DInputInputContext::OnKeyboardEvent(int code, int kind)
{
    keyboard->Append(KeyboardEvent{code, kind});
}

void DInputInputContext::OnMouseEvent(int buttons, int x, int y, int value1, int value2, int wheel, int kind)
{
    mouse->Append(MouseEvent{buttons, x, y, value1, value2, wheel, kind});
}

} // namespace Input
} // namespace Halvex
