// The SDL window and the message pump, in sections:
//   registries   windows by SDL id, input receivers by window, close records
//   keys         the key-code table
//   window       SDLWindow
//   pump         dispatching SDL's events

#include "SDLWindow.h"

#include "SDLInputContext.h"
#include "SDLVideo.h"
#include "halvex/utils/Map.h"
#include "halvex/utils/UtilsException.h"

#include <SDL.h>

namespace Halvex {

// ---------------------------------------------------------------- registries

namespace {

// Windows by the id SDL puts in its events. The map lives inside the function so that it is built
// on first use, whatever order the program's static objects are set up in.
Utils::Map<unsigned, Window*>& Windows()
{
    static Utils::Map<unsigned, Window*> windows;
    return windows;
}

// Input contexts by window. Nothing here deletes them, so a context must replace its entry with
// null before it goes away, or Dispatch would call a dead object.
Utils::Map<Window*, Input::Context*>& Receivers()
{
    static Utils::Map<Window*, Input::Context*> receivers;
    return receivers;
}

// One pending close request, and whether the application was asked to quit.
Window* closeRequested = nullptr;
bool quitRequested = false;

// Keys and values are parallel arrays, so both lose the same index; removing from one alone would
// pair later ids with the wrong windows. An unknown id changes nothing.
void Forget(unsigned id)
{
    Utils::Map<unsigned, Window*>& windows = Windows();
    const int index = windows.keys.IndexOf(id);
    if (index >= 0) {
        windows.keys.RemoveAt(index);
        windows.values.RemoveAt(index);
    }
}

} // namespace

namespace Input {

// A later call for the same window replaces the earlier receiver. Null is stored like any other
// value; ReceiverFor then returns it and Dispatch drops the input.
void SetInputReceiver(Window* window, Context* receiver)
{
    Receivers()[window] = receiver;
}

} // namespace Input

// ---------------------------------------------------------------- keys

namespace {

// Key codes by SDL scancode, for the keys whose code does not come from the
// layout (letters and digits do, see TranslateKey). 0: no code.
struct KeyTable {
    int codes[SDL_NUM_SCANCODES] = {};

    KeyTable()
    {
        const struct {
            SDL_Scancode scancode;
            int code;
        } rows[] = {
            {SDL_SCANCODE_BACKSPACE, 310},  // backspace
            {SDL_SCANCODE_TAB, 9},          // tab
            {SDL_SCANCODE_RETURN, 10},      // return
            {SDL_SCANCODE_KP_ENTER, 10},    // keypad enter: return
            {SDL_SCANCODE_LSHIFT, 260},     // shift
            {SDL_SCANCODE_RSHIFT, 260},     // shift
            {SDL_SCANCODE_LCTRL, 262},      // control
            {SDL_SCANCODE_RCTRL, 262},      // control
            {SDL_SCANCODE_CAPSLOCK, 264},   // caps lock
            {SDL_SCANCODE_ESCAPE, 257},     // escape
            {SDL_SCANCODE_SPACE, 32},       // space
            {SDL_SCANCODE_PAGEUP, 304},     // page up
            {SDL_SCANCODE_PAGEDOWN, 305},   // page down
            {SDL_SCANCODE_END, 307},        // end
            {SDL_SCANCODE_HOME, 306},       // home
            {SDL_SCANCODE_LEFT, 274},       // left
            {SDL_SCANCODE_UP, 272},         // up
            {SDL_SCANCODE_RIGHT, 275},      // right
            {SDL_SCANCODE_DOWN, 273},       // down
            {SDL_SCANCODE_INSERT, 308},     // insert
            {SDL_SCANCODE_DELETE, 309},     // delete
            {SDL_SCANCODE_LALT, 259},       // left alt
            {SDL_SCANCODE_RALT, 259},       // right alt
            {SDL_SCANCODE_PAUSE, 19},       // pause, as its virtual key
            {SDL_SCANCODE_PRINTSCREEN, 44}, // print screen
            {SDL_SCANCODE_LGUI, 91},        // left system key
            {SDL_SCANCODE_RGUI, 92},        // right system key
            {SDL_SCANCODE_APPLICATION, 93}, // menu key
            {SDL_SCANCODE_KP_MULTIPLY, 106},
            {SDL_SCANCODE_KP_PLUS, 107},
            {SDL_SCANCODE_KP_MINUS, 109},
            {SDL_SCANCODE_KP_PERIOD, 110},
            {SDL_SCANCODE_KP_DIVIDE, 111},
            {SDL_SCANCODE_NUMLOCKCLEAR, 144},
            {SDL_SCANCODE_SCROLLLOCK, 145},
            {SDL_SCANCODE_SEMICOLON, 186},
            {SDL_SCANCODE_EQUALS, 187},
            {SDL_SCANCODE_COMMA, 188},
            {SDL_SCANCODE_MINUS, 189},
            {SDL_SCANCODE_PERIOD, 190},
            {SDL_SCANCODE_SLASH, 191},
            {SDL_SCANCODE_GRAVE, 192},
            {SDL_SCANCODE_LEFTBRACKET, 219},
            {SDL_SCANCODE_BACKSLASH, 220},
            {SDL_SCANCODE_RIGHTBRACKET, 221},
            {SDL_SCANCODE_APOSTROPHE, 222},
        };
        for (const auto& row : rows) {
            codes[row.scancode] = row.code;
        }
        // F1 to F6: 276-281; F7 to F12: 288-293; F13 to F16: 294-297.
        for (int i = 0; i < 6; ++i) {
            codes[SDL_SCANCODE_F1 + i] = 276 + i;
        }
        for (int i = 0; i < 6; ++i) {
            codes[SDL_SCANCODE_F7 + i] = 288 + i;
        }
        // The codes go on from F12's 293, but SDL's scancodes for F13 onwards do not follow F12's,
        // so they need a loop of their own.
        for (int i = 0; i < 4; ++i) {
            codes[SDL_SCANCODE_F13 + i] = 294 + i;
        }
        // Keypad digits: their virtual keys 96-105.
        for (int i = 0; i < 9; ++i) {
            codes[SDL_SCANCODE_KP_1 + i] = 97 + i;
        }
        // SDL puts the scancode of keypad 0 after that of keypad 9, so it cannot share the loop,
        // though its code is the lowest.
        codes[SDL_SCANCODE_KP_0] = 96;
    }
};

} // namespace

// The keycode is tried first because it follows the keyboard layout, while a scancode names a
// physical position. Everything but plain letters and digits goes to the table; keypad digits do
// too, as their SDL keycodes lie outside '0' to '9'.
int TranslateKey(int sdlKeycode, int sdlScancode)
{
    if (sdlKeycode >= 'a' && sdlKeycode <= 'z') {
        // Letters get their capital's code whether or not shift is held: 'q' is 113 - 97 + 65 =
        // 81.
        return sdlKeycode - 'a' + 'A';
    }
    if (sdlKeycode >= '0' && sdlKeycode <= '9') {
        return sdlKeycode;
    }
    static const KeyTable table;
    if (sdlScancode < 0 || sdlScancode >= SDL_NUM_SCANCODES) {
        return 0;
    }
    return table.codes[sdlScancode];
}

// ---------------------------------------------------------------- window

SDLWindow::SDLWindow(int width, int height, const Utils::String& title, bool decorated, int multisampleCount)
    : width(width), height(height), window(nullptr), id(0)
{
    std::string why;
    if (!StartSDLVideo(&why)) {
        throw Utils::UtilsException(Utils::String("Unable to start the video subsystem: ") + why.c_str());
    }
    // SDL reads these attributes when it creates an OpenGL window, so they must be set before
    // SDL_CreateWindow; later changes would not reach this window.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Counts of 0 and 1 both mean no multisampling; a count of 4 asks for one multisample buffer
    // with 4 samples.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisampleCount > 1 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisampleCount > 1 ? multisampleCount : 0);
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | (decorated ? 0 : SDL_WINDOW_BORDERLESS);
    window = SDL_CreateWindow(title.CStr(), 0, 0, width, height, flags);
    if (!window) {
        // The text is read before the subsystem is shut down, which may change SDL's error. The
        // destructor does not run for a constructor that throws, so the video start is balanced
        // here.
        Utils::String error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw Utils::UtilsException(Utils::String("Unable to create the window: ") + error);
    }
    id = SDL_GetWindowID(window);
    Windows()[id] = this;
    SDL_RaiseWindow(window);
}

// Drops the id and close records first, so that neither can lead to a dead window. The last call
// balances the start in the constructor; SDL counts these, so other windows keep their video
// running.
SDLWindow::~SDLWindow()
{
    Forget(id);
    if (closeRequested == this) {
        closeRequested = nullptr;
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SDLWindow::SetPosition(int x, int y)
{
    SDL_SetWindowPosition(window, x, y);
}

void SDLWindow::SetIcon(int iconWidth, int iconHeight, const unsigned char* rgba)
{
    // The surface only borrows the caller's pixels, at iconWidth * 4 bytes a row, and freeing it
    // leaves them alone. SDL_SetWindowIcon keeps its own copy, so neither has to outlive this
    // call. If no surface can be made, the icon stays as it was.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(rgba), iconWidth, iconHeight, 32,
                                                           iconWidth * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
}

void SDLWindow::SetTitle(const Utils::String& text)
{
    SDL_SetWindowTitle(window, text.CStr());
}

// ---------------------------------------------------------------- pump

namespace {

int ButtonBit(Uint8 sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return Input::MouseLeft;
    case SDL_BUTTON_RIGHT: return Input::MouseRight;
    case SDL_BUTTON_MIDDLE: return Input::MouseMiddle;
    case SDL_BUTTON_X1: return Input::MouseExtra1;
    case SDL_BUTTON_X2: return Input::MouseExtra2;
    }
    return 0;
}

int HeldButtons(Uint32 state)
{
    return ((state & SDL_BUTTON_LMASK) ? Input::MouseLeft : 0) | ((state & SDL_BUTTON_RMASK) ? Input::MouseRight : 0) |
           ((state & SDL_BUTTON_MMASK) ? Input::MouseMiddle : 0);
}

// Goes from SDL id to window to receiver. Null when the id is unknown, for instance after the
// window was destroyed, or when no context is registered; callers test for it.
Input::Context* ReceiverFor(Uint32 windowId)
{
    Utils::Map<unsigned, Window*>& windows = Windows();
    const int index = windows.keys.IndexOf(windowId);
    if (index < 0) {
        return nullptr;
    }
    Utils::Map<Window*, Input::Context*>& receivers = Receivers();
    const int r = receivers.keys.IndexOf(windows.values[index]);
    return r < 0 ? nullptr : receivers.values[r];
}

// Code points of UTF-8 text, one character event each.
void SendCharacters(Input::Context* receiver, const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        int code = *p++;
        int extra = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
        // Strips the length marker from the lead byte. For C3 A9, extra is 1 and C3 & 1F gives 3;
        // the loop then makes 3 << 6 | 0x29 = 0xE9.
        code &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
        // Stops early at a byte that is not a continuation, the closing zero included, so a
        // cut-off sequence cannot run past the end of the text.
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) {
            code = (code << 6) | (*p++ & 0x3F);
        }
        receiver->OnKeyboardEvent(code, Input::KeyCharacter);
    }
}

void Dispatch(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_QUIT:
        quitRequested = true;
        return;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            const int index = Windows().keys.IndexOf(e.window.windowID);
            if (index >= 0) {
                closeRequested = Windows().values[index];
            }
        }
        return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (Input::Context* r = ReceiverFor(e.key.windowID)) {
            // Keys without a code are dropped. Held keys repeat as further SDL_KEYDOWN events, so
            // a receiver can get several KeyPressed before one KeyReleased.
            if (int code = TranslateKey(e.key.keysym.sym, e.key.keysym.scancode)) {
                r->OnKeyboardEvent(code, e.type == SDL_KEYDOWN ? Input::KeyPressed : Input::KeyReleased);
            }
        }
        return;
    case SDL_TEXTINPUT:
        if (Input::Context* r = ReceiverFor(e.text.windowID)) {
            SendCharacters(r, e.text.text);
        }
        return;
    case SDL_MOUSEMOTION:
        if (Input::Context* r = ReceiverFor(e.motion.windowID)) {
            r->OnMouseEvent(HeldButtons(e.motion.state), e.motion.x, e.motion.y, 0, 0, 0, Input::MouseMove);
        }
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (Input::Context* r = ReceiverFor(e.button.windowID)) {
            // Only the second click in a row is a double click; a third counts as a plain press
            // again.
            int kind = e.type == SDL_MOUSEBUTTONUP ? Input::MouseButtonUp
                       : e.button.clicks == 2      ? Input::MouseDoubleClick
                                                   : Input::MouseButtonDown;
            r->OnMouseEvent(ButtonBit(e.button.button), e.button.x, e.button.y, 0, 0, 0, kind);
        }
        return;
    case SDL_MOUSEWHEEL:
        if (Input::Context* r = ReceiverFor(e.wheel.windowID)) {
            // A turn away from the user counts negative.
            const int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            r->OnMouseEvent(0, 0, 0, 0, 0, -120 * steps, Input::MouseWheel);
        }
        return;
    }
}

} // namespace

void PumpWindowMessages()
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        Dispatch(e);
    }
}

bool ConsumeCloseRequest(Window* window)
{
    // A quit answers for any window, even null. The null test on window keeps a null argument from
    // matching an empty record.
    const bool close = quitRequested || (window && closeRequested == window);
    if (close) {
        // Both records go together: closing the last window makes SDL queue a quit besides the
        // close request, and one click should be reported once.
        quitRequested = false;
        closeRequested = nullptr;
    }
    return close;
}

} // namespace Halvex
