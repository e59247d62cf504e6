#pragma once

#include "Object.h"

namespace Halvex {
namespace Utils {

// Seconds since the process first read the clock (a monotonic high-resolution clock).
double Now();

// The frame loop's clock: time since a reset, time between frames, and the
// frame rate over one-second windows. The clock is Now unless a test gives another.
class Timer : public Object {
public:
    explicit Timer(double (*clock)() = Now);

    void Reset();
    double Elapsed();
    // The time since the previous call (or since the reset).
    double Delta();
    // Counts a frame; the rate of the last completed one-second window (0 before the first).
    double Fps();

private:
    double (*clock)();
    double start;
    double last;
    int frameCount;
    double windowStart;
    double fps;
};

} // namespace Utils
} // namespace Halvex
