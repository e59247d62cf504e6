#pragma once

#include <cstdint>

namespace Halvex {
namespace Input {

enum KeyboardEventKind { KeyPressed = 0, KeyReleased = 1, KeyCharacter = 2 };
enum MouseEventKind { MouseMove = 0, MouseButtonDown = 1, MouseButtonUp = 2, MouseDoubleClick = 3, MouseWheel = 4 };
enum MouseButton { MouseLeft = 1, MouseRight = 2, MouseMiddle = 4, MouseExtra1 = 8, MouseExtra2 = 16 };

// Key codes that differ from the platform's own (letters and digits are their
// upper-case ASCII values).
enum KeyCode {
    KeyTab = 9,
    KeyReturn = 10,
    KeySpace = 32,
    KeyEscape = 257,
    KeyAlt = 259,
    KeyShift = 260,
    KeyControl = 262,
    KeyCapsLock = 264,
    KeyUp = 272,
    KeyDown = 273,
    KeyLeft = 274,
    KeyRight = 275,
    KeyF1 = 276,   // to F6 = 281
    KeyF7 = 288,   // to F16 = 297
    KeyPageUp = 304,
    KeyPageDown = 305,
    KeyHome = 306,
    KeyEnd = 307,
    KeyInsert = 308,
    KeyDelete = 309,
    KeyBackspace = 310,
};

// Codes stay below this.
const int keyCodeCount = 512;

struct KeyboardEvent {
    int32_t code;  // the translated key code, or the character
    int32_t kind;  // KeyboardEventKind
};

struct MouseEvent {
    int32_t buttons;  // MouseButton bits
    int32_t x;        // client coordinates
    int32_t y;
    int32_t value1;   // always 0
    int32_t value2;   // always 0
    int32_t wheel;    // multiples of 120
    int32_t kind;     // MouseEventKind
};

} // namespace Input
} // namespace Halvex
