#pragma once

#include "halvex/utils/Array.h"
#include "halvex/utils/Vector2t.h"

namespace Halvex {

// The primary display's modes in the order the system lists them (sizes only,
// repeated for each refresh rate) and the current screen size. False when
// no display can be reached.
bool GetDisplayModes(Utils::Array<Utils::Vector2t<int>>& modes, int* screenWidth, int* screenHeight);

} // namespace Halvex
