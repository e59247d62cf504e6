#pragma once

#include "Overlay.h"

namespace Torvu {

// A colour over the overlay's rectangle, alpha-blended unless the script
// says otherwise. Its children never run.
class OverlayFill : public Overlay {
public:
    OverlayFill() { blendMode = 2; }
    void Run(float time, float start, float end) override;

    float color[3] = {0, 0, 0};
};

} // namespace Torvu
