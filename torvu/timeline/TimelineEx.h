#pragma once

#include "Timeline.h"

namespace Torvu {

// A window whose children see time remapped as time * factor + offset.
class TimelineEx : public Timeline {
public:
    void Run(float time, float start, float end) override
    {
        if (from <= time && time < to) {
            // Each step rounded to single precision, as the script's numbers are.
            const float t = float(float(time * factor) + offset);
            const float s = float(float(from * factor) + offset);
            const float e = float(float(to * factor) + offset);
            TimelineElementArray::Run(t, s, e);
        }
    }

    float factor = 1;
    float offset = 0;
};

} // namespace Torvu
