#pragma once

#include "torvu/timeline/TimelineElementArray.h"

namespace Torvu {
namespace Filters {

// Runs its children with blending on and the depth test off, then leaves
// blending off and the depth test on with LessEqual.
class Blend : public TimelineElementArray {
public:
    Blend(int source, int destination)
        : sourceColor(source), destinationColor(destination), sourceAlpha(source), destinationAlpha(destination)
    {
    }
    void Run(float time, float start, float end) override;

    int sourceColor;
    int destinationColor;
    int sourceAlpha;
    int destinationAlpha;
};

} // namespace Filters
} // namespace Torvu
