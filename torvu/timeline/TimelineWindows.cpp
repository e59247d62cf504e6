#include "TimelineWindows.h"

#include "TimelineEx.h"

#include <algorithm>
#include <cmath>

namespace Torvu {

namespace {

// The show time of a child's time t under the windows above it: each
// TimelineEx gave its children t * factor + offset.
struct Mapping {
    double factor = 1, offset = 0;
    double ToShow(double t) const { return (t - offset) / factor; }
};

void Collect(TimelineElement* e, const Mapping& mapping, int depth, std::vector<TimelineWindow>& out)
{
    auto* array = dynamic_cast<TimelineElementArray*>(e);
    if (!array) {
        return;
    }
    Mapping inner = mapping;
    int innerDepth = depth;
    if (auto* window = dynamic_cast<Timeline*>(e)) {
        double from = mapping.ToShow(window->from), to = mapping.ToShow(window->to);
        if (from > to) {
            std::swap(from, to);  // a negative factor runs time backwards
        }
        out.push_back({from, to, depth});
        innerDepth = depth + 1;
        if (auto* remapped = dynamic_cast<TimelineEx*>(e)) {
            if (remapped->factor != 0) {
                // The children's time is (show time mapped above) * factor + offset.
                inner.offset = mapping.offset * remapped->factor + remapped->offset;
                inner.factor = mapping.factor * remapped->factor;
            }
        }
    }
    for (int i = 0; i < array->children.Count(); ++i) {
        Collect(array->children[i], inner, innerDepth, out);
    }
}

} // namespace

std::vector<TimelineWindow> CollectWindows(TimelineElement* const* elements, int count)
{
    std::vector<TimelineWindow> windows;
    for (int i = 0; i < count; ++i) {
        Collect(elements[i], Mapping(), 0, windows);
    }
    return windows;
}

std::vector<double> ChangeTimes(const std::vector<TimelineWindow>& windows, double shortest, double length,
                                double frame)
{
    std::vector<double> times;
    auto add = [&](double t) {
        if (std::isfinite(t) && t >= 0 && t < length) {
            times.push_back(t);
        }
    };
    for (const TimelineWindow& w : windows) {
        if (!(w.to > w.from)) {
            continue;  // never open
        }
        add(w.from - frame);
        add(w.from);
        add(w.to - frame);
        add(w.to);
        if (w.to - w.from < shortest) {
            add((w.from + w.to) / 2);
        }
    }
    std::sort(times.begin(), times.end());
    // Times closer than a thousandth of a frame are one frame.
    times.erase(std::unique(times.begin(), times.end(), [&](double a, double b) { return b - a < frame * 1e-3; }),
                times.end());
    return times;
}

} // namespace Torvu
