/*
 * Shrinks one side to keep the picture's shape and centres it: 800 x 600 with r = 2 gives (0, 150,
 * 800, 300).
 */
#include "Fit.h"

namespace Torvu {

Halvex::Utils::Vector4t<int> Fit(int width, int height, float aspect, float displayAspect)
{
    const float r = aspect / displayAspect;
    int w, h;
    if (r > 1) {
        w = width;
        h = (int)(height / r);
    } else {
        w = (int)(r * width);
        h = height;
    }
    return Halvex::Utils::Vector4t<int>((width - w) / 2, (height - h) / 2, w, h);
}

} // namespace Torvu
