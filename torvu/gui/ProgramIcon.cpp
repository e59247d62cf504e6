#include "ProgramIcon.h"

#include <cmath>

namespace Torvu {

// A glowing ring on deep blue: the show's mark, made in code so no image
// file has to ship beside the program.
const unsigned char* ProgramIcon()
{
    static unsigned char pixels[programIconSize * programIconSize * 4];
    static bool drawn = false;
    if (!drawn) {
        for (int y = 0; y < programIconSize; ++y) {
            for (int x = 0; x < programIconSize; ++x) {
                const float dx = x - 15.5f, dy = y - 15.5f;
                const float r = std::sqrt(dx * dx + dy * dy);
                const float ring = std::exp(-(r - 10.0f) * (r - 10.0f) / 6.0f);
                const float glow = std::exp(-r * r / 60.0f) * 0.35f;
                unsigned char* p = pixels + 4 * (y * programIconSize + x);
                p[0] = (unsigned char)std::fmin(255.0f, 30 + 225 * ring + 120 * glow);
                p[1] = (unsigned char)std::fmin(255.0f, 40 + 150 * ring + 80 * glow);
                p[2] = (unsigned char)std::fmin(255.0f, 110 + 60 * ring + 145 * glow);
                p[3] = r < 15.5f ? 255 : 0;
            }
        }
        drawn = true;
    }
    return pixels;
}

} // namespace Torvu
