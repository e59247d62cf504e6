#pragma once

namespace Halvex {

// A modal error message box with no owner window. False when it cannot be
// shown (no display).
bool ShowErrorBox(const char* caption, const char* message);

} // namespace Halvex
