#pragma once

#include "Controller.h"
#include "halvex/utils/Array.h"

namespace Halvex {
namespace Utils {
namespace SceneGraph {

// Keys in increasing time, held constant before the first and after the last.
// `current` remembers the interval found last, so a clock that moves slowly
// costs one comparison per evaluation. Not for two threads at once.
template <class K> class KeyframedController : public Controller {
public:
    float Evaluate(float time) override
    {
        const int n = keys.Count();
        if (n == 0) {
            return 0;
        }
        // NaN compares false with everything: it takes the first key's value.
        if (!(time > keys[0].time)) {
            return keys[0].value;
        }
        if (time >= keys[n - 1].time) {
            return keys[n - 1].value;
        }
        if (current < 0 || current > n - 2) {
            current = 0;
        }
        // At most n steps: keys out of order (which the loaders refuse) could
        // otherwise send the walk back and forth for ever.
        for (int steps = 0; steps < n && !(keys[current].time <= time && time <= keys[current + 1].time); ++steps) {
            current += time < keys[current].time ? -1 : 1;
            current = current < 0 ? 0 : current > n - 2 ? n - 2 : current;
        }
        const K& a = keys[current];
        const K& b = keys[current + 1];
        const float span = b.time - a.time;
        return Interpolate(a, b, span > 0 ? (time - a.time) / span : 0);
    }

    virtual float Interpolate(const K& a, const K& b, float u) = 0;

    void AddKey(const K& key) { keys.Add(key); }

    Array<K> keys;
    int32_t current = 0;
};

struct LinearKeyframe {
    float time, value;
};

struct BezierKeyframe {
    float time, value;
    float tangents[4];  // stored as exported; they do not shape the curve
};

class LinearController : public KeyframedController<LinearKeyframe> {
public:
    float Interpolate(const LinearKeyframe& a, const LinearKeyframe& b, float u) override
    {
        return a.value + (b.value - a.value) * u;
    }
};

class BezierController : public KeyframedController<BezierKeyframe> {
public:
    float Interpolate(const BezierKeyframe& a, const BezierKeyframe& b, float u) override
    {
        return a.value + (b.value - a.value) * u;
    }
};

} // namespace SceneGraph
} // namespace Utils
} // namespace Halvex
