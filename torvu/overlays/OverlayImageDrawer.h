#pragma once

#include "Overlay.h"
#include "torvu/loading/AssetPointer.h"
#include "halvex/render/GeoStream.h"

namespace Torvu {

// An image that draws itself over time through "Shaders/BlitDrawer.cg":
// along a path texture when there is one, else by interleaved lines. The
// shader gets the time it runs at (its progress: map the window to 0..1 with
// the time element's factor and offset). Position, size, fade and blend are
// not used; its children never run.
class OverlayImageDrawer : public Overlay {
public:
    OverlayImageDrawer();
    ~OverlayImageDrawer() override;
    OverlayImageDrawer(const OverlayImageDrawer&) = delete;
    OverlayImageDrawer& operator=(const OverlayImageDrawer&) = delete;
    void Run(float time, float start, float end) override;
    // Once the image is loaded under desc: finds the rectangle of it that
    // has any opacity. Blending by its alpha, the drawer draws only there,
    // as nothing else of it can change a pixel.
    void FindContent(Halvex::Utils::Assets::Proxy* proxy, const Halvex::Utils::String& desc);

    ProgramPointer program;
    Halvex::Graphics::Parameter *imageParameter, *pathParameter, *timeParameter, *interleavedParameter,
        *alphaParameter;
    TexturePointer image;
    TexturePointer path;
    bool noPath = true;
    // The screen quad cut down to the image's content; null to draw it whole.
    Halvex::Utils::GeoStream* content = nullptr;
};

} // namespace Torvu
