#pragma once

#include "torvu/render/Framebuffer.h"
#include "torvu/timeline/TimelineElementArray.h"

namespace Torvu {
namespace Filters {

// Renders its children and draws them smeared outwards from a centre (the
// offset, in the image's -1..1 space): each of the image's copies is zoomed
// by z and weighted by c. More passes lengthen the streaks (c and z go to
// their fourth power each pass). Lives until the process ends.
class RadialBlur : public TimelineElementArray {
public:
    RadialBlur(int width, int height);
    ~RadialBlur() override;
    void Run(float time, float start, float end) override;

    Framebuffer* target;
    Framebuffer* twin;
    float c = 0.96f;
    float z = 1.04f;
    float offset[2] = {0, 0};  // x, y
    int passes = 1;
};

} // namespace Filters
} // namespace Torvu
