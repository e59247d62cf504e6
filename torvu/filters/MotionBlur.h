#pragma once

#include "torvu/render/Framebuffer.h"
#include "torvu/timeline/TimelineElementArray.h"

namespace Torvu {
namespace Filters {

// Renders its children and adds a glowing trail of earlier frames: a ring of
// four small (128 x 128) blurred snapshots, refreshed at most 30 times a
// second of show time, accumulated with fading weights. Lives until the
// process ends; the ring's position and last snapshot time are shared by
// every motion blur of the show.
class MotionBlur : public TimelineElementArray {
public:
    static const int historySize = 128;

    MotionBlur(int width, int height);
    ~MotionBlur() override;
    void Run(float time, float start, float end) override;

    // 0-3 the ring, 4 scratch, 5 accumulation, 6 the twin of whichever is processed in place.
    Framebuffer* history[7];
    Framebuffer* sceneTarget;

    static int ringIndex;
    static float lastCaptureTime;
};

} // namespace Filters
} // namespace Torvu
