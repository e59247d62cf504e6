#pragma once

#include "halvex/utils/Vector4t.h"

namespace Torvu {

// The letterboxed rectangle (x, y, width, height) inside a width x height area
// for a picture of the given aspect on a display of displayAspect.
Halvex::Utils::Vector4t<int> Fit(int width, int height, float aspect, float displayAspect);

} // namespace Torvu
