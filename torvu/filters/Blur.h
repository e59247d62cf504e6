#pragma once

#include "torvu/render/Framebuffer.h"
#include "torvu/timeline/TimelineElementArray.h"

namespace Torvu {
namespace Filters {

// Renders its children into a target and draws it blurred; more passes blur
// more, and the factor scales the blur's reach (below 0.1 it draws the
// children unfiltered). Built with the script; lives until the process ends.
class Blur : public TimelineElementArray {
public:
    Blur(int width, int height);
    ~Blur() override;
    void Run(float time, float start, float end) override;

    Framebuffer* target;  // the toolkit's; `twin` is ours
    Framebuffer* twin;
    float stepX, stepY;
    int passes = 1;
    float factor = 1;
};

} // namespace Filters
} // namespace Torvu
