#pragma once

#include <vector>

namespace Torvu {

class TimelineElement;

// One window of a script in the show's own time: where a `time` element's
// children run, however deep it lies and however the windows above it
// remap time.
struct TimelineWindow {
    double from, to;
    int depth;  // 0 for a window of the main timeline (a section)
};

// Every window under the given elements, in script order. Made by whoever
// wants to know where the script changes (the capture, the benchmark).
std::vector<TimelineWindow> CollectWindows(TimelineElement* const* elements, int count);

// Show times that see where the script changes: the last frame before each
// window opens and closes and the first frame after, and the middle of each
// window shorter than `shortest` (which a grid of that step may miss), from
// 0 to before `length`. `frame` is how far before a change the frame before
// it lies. Sorted, without repeats.
std::vector<double> ChangeTimes(const std::vector<TimelineWindow>& windows, double shortest, double length,
                                double frame);

} // namespace Torvu
