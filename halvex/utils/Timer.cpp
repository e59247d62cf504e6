/*
 * Reads a monotonic clock in seconds and derives elapsed time, frame deltas and a frame rate from
 * it. Delta and Fps each keep their own mark on the elapsed scale, so calling one does not disturb
 * the other.
 */
#include "Timer.h"

#ifdef _WIN32
#include "halvex/utils/WindowsApi.h"
#else
#include <chrono>
#endif

namespace Halvex {
namespace Utils {

#ifdef _WIN32
double Now()
{
    // The counter's frequency is fixed at boot: its reciprocal is taken once.
    static const double secondsPerTick = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return 1.0 / double(frequency.QuadPart);
    }();
    static const LONGLONG base = [] {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return now.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Subtracting whole ticks before the conversion keeps precision when the counter is large.
    return double(now.QuadPart - base) * secondsPerTick;
}
#else
double Now()
{
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point base = Clock::now();
    return std::chrono::duration<double>(Clock::now() - base).count();
}
#endif

Timer::Timer(double (*clock)()) : clock(clock), fps(0)
{
    Reset();
}

void Timer::Reset()
{
    // fps is not cleared here, so the last rate stays until a new window ends.
    start = clock();
    last = 0;
    frameCount = 0;
    windowStart = 0;
}

double Timer::Elapsed()
{
    return clock() - start;
}

double Timer::Delta()
{
    double e = Elapsed();
    double result = e - last;
    last = e;
    return result;
}

double Timer::Fps()
{
    double e = Elapsed();
    if (e - windowStart > 1.0) {
        double now = Elapsed();
        // Divides by the window's real length: 60 frames in 1.2 seconds give 50.
        fps = frameCount / (now - windowStart);
        frameCount = 0;
        windowStart = now;
    }
    ++frameCount;
    return fps;
}

} // namespace Utils
} // namespace Halvex
