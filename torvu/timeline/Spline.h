#pragma once

#include "halvex/utils/Array.h"
#include "halvex/utils/Vector4t.h"

#include <cmath>

namespace Torvu {

// A Catmull-Rom curve through keys that arrive with one value and leave with
// another, so the curve can jump at a key. Keys must be in ascending time.
template <class V, class T> class Spline {
public:
    struct Key {
        V left;   // the value the curve arrives at the key with
        V right;  // the value it leaves the key with
        T time;
    };

    virtual ~Spline() {}

    // With no keys, result is left as it was.
    virtual V Evaluate(T time, bool loop, V result = V()) const
    {
        const int n = keys.Count();
        if (n == 0) {
            return result;
        }
        if (n == 1) {
            return time < keys[0].time ? keys[0].left : keys[0].right;
        }
        // Keys all at one time have no length to loop over.
        if (loop && Duration() > 0) {
            time = keys[0].time + (T)std::fmod(time - keys[0].time, Duration());
        }
        const int i = FindSegment(time);
        const int j = i + 1 < n ? i + 1 : n - 1;
        if (time > keys[n - 1].time || i == n - 1) {
            return keys[n - 1].right;
        }
        const V& p0 = keys[i > 0 ? i - 1 : 0].right;
        const V& p1 = keys[i].right;
        const V& p2 = keys[j].left;
        const V& p3 = keys[i + 2 < n ? i + 2 : n - 1].left;
        const T span = keys[j].time - keys[i].time;
        const T u = span == 0 ? 0 : (time - keys[i].time) / span;
        return (p1 * 2 + (p2 - p0) * u + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * (u * u) +
                (p1 * 3 - p0 - p2 * 3 + p3) * (u * u * u)) *
               (T)0.5;
    }

    T Duration() const { return keys.Count() ? keys[keys.Count() - 1].time - keys[0].time : 0; }

    int FindSegment(T time) const
    {
        const int n = keys.Count();
        if (n == 0) {
            return -1;
        }
        // Written so that a time that compares false with everything (NaN)
        // lands on the first segment instead of walking off the keys.
        if (!(time > keys[0].time)) {
            return 0;
        }
        if (time >= keys[n - 1].time) {
            return n - 1;
        }
        int i = 1;
        while (i < n - 1 && !(time < keys[i].time)) {
            ++i;
        }
        return i - 1;
    }

    Halvex::Utils::Array<Key> keys;
};

using Spline4 = Spline<Halvex::Utils::Vector4t<float>, float>;

} // namespace Torvu
