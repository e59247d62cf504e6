#pragma once

#include "AssetPointer.h"
#include "Overlay.h"

namespace Torvu {

// An image that draws itself over time through "Shaders/BlitDrawer.cg":
// along a path texture when there is one, else by interleaved lines. The
// shader gets the time it runs at (its progress: map the window to 0..1 with
// the time element's factor and offset). Position, size, fade and blend are
// not used; its children never run.
class OverlayImageDrawer : public Overlay {
public:
    OverlayImageDrawer();
    void Run(float time, float start, float end) override;

    ProgramPointer program;
    Halvex::Graphics::Parameter *imageParameter, *pathParameter, *timeParameter, *interleavedParameter,
        *alphaParameter;
    TexturePointer image;
    TexturePointer path;
    bool noPath = true;
};

} // namespace Torvu
