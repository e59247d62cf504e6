#pragma once

#include "TimelineElementArray.h"

namespace Torvu {

// A window [from, to) of the parent's time: inside it the children run with
// the window as their start and end. The custom pass goes through unwindowed.
class Timeline : public TimelineElementArray {
public:
    void Run(float time, float start, float end) override
    {
        if (from <= time && time < to) {
            TimelineElementArray::Run(time, from, to);
        }
    }

    float from = 0;
    float to = 0;
};

} // namespace Torvu
