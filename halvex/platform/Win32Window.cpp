// The Win32 window and its message procedure, in sections:
//   registries   windows and input receivers by handle, the close record
//   keys         the key-code table
//   window       Win32Window
//   procedure    the window procedure and the message pump

#include "Win32Window.h"

#include "Context.h"
#include "InputEvents.h"
#include "halvex/utils/Map.h"
#include "halvex/utils/UtilsException.h"

#include <windowsx.h>

namespace Halvex {

// ---------------------------------------------------------------- registries

namespace {

Utils::Map<HWND, Win32Window*>& Windows()
{
    static Utils::Map<HWND, Win32Window*> windows;
    return windows;
}

// Keyed by native handle, because that is what a message brings to tell its window by. The
// contexts are not owned.
Utils::Map<HWND, Input::Context*>& Receivers()
{
    static Utils::Map<HWND, Input::Context*> receivers;
    return receivers;
}

HWND closeRequested = nullptr;

template <typename V>
void Remove(Utils::Map<HWND, V>& map, HWND handle)
{
    const int index = map.keys.IndexOf(handle);
    if (index >= 0) {
        map.keys.RemoveAt(index);
        map.values.RemoveAt(index);
    }
}

// Null until a context is registered, which includes the messages Windows sends while
// CreateWindowExA is still running.
Input::Context* ReceiverFor(HWND handle)
{
    Utils::Map<HWND, Input::Context*>& receivers = Receivers();
    const int index = receivers.keys.IndexOf(handle);
    return index < 0 ? nullptr : receivers.values[index];
}

} // namespace

namespace Input {

// A null receiver removes the registration.
void SetInputReceiver(Window* window, Context* receiver)
{
    // The handle comes from the window itself, so removal too has to happen while the Window
    // object still exists.
    HWND handle = static_cast<HWND>(window->GetHandle());
    if (receiver) {
        Receivers()[handle] = receiver;
    } else {
        Remove(Receivers(), handle);
    }
}

} // namespace Input

// ---------------------------------------------------------------- keys

int TranslateKey(int virtualKey)
{
    switch (virtualKey) {
    case VK_BACK: return 310;
    case VK_TAB: return 9;
    case VK_RETURN: return 10;
    case VK_SHIFT: return 260;
    case VK_CONTROL: return 262;
    case VK_CAPITAL: return 264;
    case VK_ESCAPE: return 257;
    case VK_SPACE: return 32;
    case VK_PRIOR: return 304;
    case VK_NEXT: return 305;
    case VK_END: return 307;
    case VK_HOME: return 306;
    case VK_LEFT: return 274;
    case VK_UP: return 272;
    case VK_RIGHT: return 275;
    case VK_DOWN: return 273;
    case VK_INSERT: return 308;
    case VK_DELETE: return 309;
    case VK_LMENU:
    case VK_RMENU: return 259;
    }
    if (virtualKey >= VK_F1 && virtualKey <= VK_F6) {
        return 276 + (virtualKey - VK_F1);
    }
    // The codes jump from 281 at F6 to 288 at F7, then run on without a gap: F12 is 293, F16 is
    // 297.
    if (virtualKey >= VK_F7 && virtualKey <= VK_F16) {
        return 288 + (virtualKey - VK_F7);
    }
    // Letters and digits need no case: their virtual keys are already the character codes of the
    // capitals and digits, 65 for A.
    return virtualKey;
}

// ---------------------------------------------------------------- window

Win32Window::Win32Window(int width, int height, const Utils::String& title, bool decorated)
    : width(width), height(height), handle(nullptr)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    // CS_OWNDC gives the window one device context for its whole life, so an OpenGL context can
    // stay bound to it.
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = title.CStr();
    // A second window with the same title reuses the class.
    RegisterClassA(&windowClass);

    const DWORD style = decorated ? (WS_POPUP | WS_CAPTION | WS_SYSMENU) : WS_POPUP;
    RECT outer = {0, 0, width, height};
    // Grows the client rectangle by caption and borders, which moves left and top below 0. With
    // borders of 3, a width of 640 becomes -3 to 643, so the window is made right - left = 646
    // wide.
    AdjustWindowRectEx(&outer, style, FALSE, WS_EX_APPWINDOW);
    handle = CreateWindowExA(WS_EX_APPWINDOW, title.CStr(), title.CStr(), style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0,
                             0, outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
    if (!handle) {
        throw Utils::UtilsException(Utils::String("Unable to create the window: error ") + Utils::String(int32_t(GetLastError())));
    }
    Windows()[handle] = this;
    ShowWindow(handle, SW_SHOWNORMAL);
    UpdateWindow(handle);
    SetForegroundWindow(handle);
    SetFocus(handle);
}

Win32Window::Win32Window(HWND handle, int width, int height) : width(width), height(height), handle(handle)
{
    Windows()[handle] = this;
}

Win32Window::~Win32Window()
{
    // The records go first, so a new window that gets the same handle value cannot inherit a stale
    // close request. DestroyWindow works only on the thread that made the window.
    Remove(Windows(), handle);
    if (closeRequested == handle) {
        closeRequested = nullptr;
    }
    DestroyWindow(handle);
}

void Win32Window::SetPosition(int x, int y)
{
    SetWindowPos(handle, nullptr, x, y, width, height, SWP_NOZORDER);
}

void Win32Window::SetTitle(const Utils::String& text)
{
    SetWindowTextA(handle, text.CStr());
}

void Win32Window::SetIcons(HICON icon)
{
    SendMessageA(handle, WM_SETICON, ICON_BIG, LPARAM(icon));
    SendMessageA(handle, WM_SETICON, ICON_SMALL, LPARAM(icon));
}

// ---------------------------------------------------------------- procedure

LRESULT CALLBACK WindowProcedure(HWND handle, UINT message, WPARAM first, LPARAM second)
{
    Input::Context* r = ReceiverFor(handle);
    // The casts to short keep the sign: 0xFFFB is -5, left of or above the client area, not 65531.
    // Messages that carry no position here leave both values unused.
    const int x = (short)LOWORD(second), y = (short)HIWORD(second);
    switch (message) {
    case WM_MOUSEMOVE:
        if (r) {
            const int buttons = ((first & MK_LBUTTON) ? Input::MouseLeft : 0) |
                                ((first & MK_RBUTTON) ? Input::MouseRight : 0) |
                                ((first & MK_MBUTTON) ? Input::MouseMiddle : 0);
            r->OnMouseEvent(buttons, x, y, 0, 0, 0, Input::MouseMove);
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        if (r) {
            // The messages for down, up and double click are numbered in a row, offsets 0, 1 and
            // 2, so the mouse event kinds must keep that same order. The middle button relies on
            // it too.
            r->OnMouseEvent(Input::MouseLeft, x, y, 0, 0, 0, Input::MouseButtonDown + int(message - WM_LBUTTONDOWN));
        }
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        if (r) {
            r->OnMouseEvent(Input::MouseRight, x, y, 0, 0, 0, Input::MouseButtonDown + int(message - WM_RBUTTONDOWN));
        }
        break;
    case WM_RBUTTONDBLCLK:
        if (r) {
            r->OnMouseEvent(Input::MouseRight, x, y, 0, 0, 0, Input::MouseDoubleClick);
        }
        return 1;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        if (r) {
            r->OnMouseEvent(Input::MouseMiddle, x, y, 0, 0, 0, Input::MouseButtonDown + int(message - WM_MBUTTONDOWN));
        }
        break;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
        if (r) {
            // The high word is 1 or 2 for the extra buttons, which gives 8 or 16.
            r->OnMouseEvent(4 << HIWORD(first), x, y, 0, 0, 0,
                            message == WM_XBUTTONDOWN ? Input::MouseButtonDown : Input::MouseButtonUp);
        }
        return 1;
    case WM_MOUSEWHEEL:
        if (r) {
            r->OnMouseEvent(0, 0, 0, 0, 0, (short)HIWORD(first), Input::MouseWheel);
        }
        break;
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (r) {
            r->OnKeyboardEvent(TranslateKey(int(first)), message == WM_KEYDOWN ? Input::KeyPressed : Input::KeyReleased);
        }
        break;
    case WM_CHAR:
        if (r) {
            // The window class is an ANSI one, so the value is a code of the active code page, not
            // a Unicode code point.
            r->OnKeyboardEvent(int(first), Input::KeyCharacter);
        }
        break;
    case WM_CLOSE:
        closeRequested = handle;
        break;
    }
    return DefWindowProcA(handle, message, first, second);
}

bool PumpWindowMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT belongs to no window, so there is nothing to dispatch it to. It is already off
        // the queue here, and the caller has only this false to learn of it.
        if (message.message == WM_QUIT) {
            return false;
        }
        // Posts the WM_CHAR for a key press; without it typing would bring a context no
        // KeyCharacter events.
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return true;
}

bool ConsumeCloseRequest(Window* window)
{
    HWND handle = static_cast<HWND>(window->GetHandle());
    // The null test keeps a window without a handle from matching an empty record. Another
    // window's request stays pending.
    if (!closeRequested || closeRequested != handle) {
        return false;
    }
    closeRequested = nullptr;
    return true;
}

} // namespace Halvex
