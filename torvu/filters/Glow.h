#pragma once

#include "torvu/render/Framebuffer.h"
#include "torvu/timeline/TimelineElementArray.h"

namespace Torvu {
namespace Filters {

// Renders its children, draws them, and adds a blurred copy of their bright
// parts on top (gamma sharpens what counts as bright). The scene may render
// at another resolution than the glow. Lives until the process ends.
class Glow : public TimelineElementArray {
public:
    Glow(int width, int height, int targetWidth, int targetHeight);
    ~Glow() override;
    void Run(float time, float start, float end) override;

    Framebuffer* glowTarget;
    Framebuffer* sceneTarget;
    Framebuffer* twin;
    float stepX, stepY;
    float gamma = 1;
    int passes = 1;
};

} // namespace Filters
} // namespace Torvu
