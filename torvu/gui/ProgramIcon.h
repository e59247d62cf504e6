#pragma once

namespace Torvu {

// The program's icon, drawn once: 32 x 32 pixels of four bytes, red first.
const unsigned char* ProgramIcon();
const int programIconSize = 32;

} // namespace Torvu
