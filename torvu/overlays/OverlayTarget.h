#pragma once

#include "Overlay.h"
#include "torvu/render/Framebuffer.h"

namespace Torvu {

// A sub-scene: its children render into a framebuffer of its own, which is
// then composited as the overlay's rectangle (no fade). Owns the framebuffer.
class OverlayTarget : public Overlay {
public:
    OverlayTarget(int width, int height);
    ~OverlayTarget() override;
    void Run(float time, float start, float end) override;

    Framebuffer* target;
};

} // namespace Torvu
