#pragma once

#include "Overlay.h"
#include "torvu/loading/AssetPointer.h"

namespace Torvu {

// An image from the archive, drawn as the overlay's rectangle with its
// faded opacity. Its children never run.
class OverlayImage : public Overlay {
public:
    void Run(float time, float start, float end) override;

    TexturePointer image;
};

} // namespace Torvu
