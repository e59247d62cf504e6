/*
 * Tests Timer with a clock set by hand, so exact intervals can be checked without waiting. Set
 * fakeNow before constructing the Timer, which takes its starting point from the clock.
 */
#include "halvex/utils/Timer.h"

#include <gtest/gtest.h>

using Halvex::Utils::Timer;

namespace {

double fakeNow = 0;
double FakeClock() { return fakeNow; }

} // namespace

TEST(Timer, ElapsedAndDelta)
{
    fakeNow = 100.0;
    Timer timer(FakeClock);
    EXPECT_EQ(timer.Elapsed(), 0.0);
    fakeNow = 100.25;
    EXPECT_DOUBLE_EQ(timer.Delta(), 0.25);
    // Delta counts from the previous Delta, so this gives 0.5 and not 0.75.
    fakeNow = 100.75;
    EXPECT_DOUBLE_EQ(timer.Delta(), 0.5);
    timer.Reset();
    fakeNow = 101.0;
    EXPECT_DOUBLE_EQ(timer.Delta(), 0.25);
}

TEST(Timer, FpsOverOneSecondWindows)
{
    fakeNow = 0;
    Timer timer(FakeClock);
    // 60 frames spread evenly over 1.2 seconds.
    double fps = -1;
    // Frames come every 0.02 seconds: Fps stays 0 through frame 50, and from frame 51 on it
    // reports about 1 / 0.02 = 50.
    for (int frame = 0; frame < 60; ++frame) {
        fakeNow = frame * 0.02;
        fps = timer.Fps();
        if (fakeNow <= 1.0) {
            EXPECT_EQ(fps, 0.0) << frame;
        } else {
            EXPECT_NEAR(fps, 50.0, 1.0) << frame;
        }
    }
    EXPECT_NEAR(fps, 50.0, 1.0);
}

TEST(Timer, TheRealClockRuns)
{
    double a = Halvex::Utils::Now();
    double b = Halvex::Utils::Now();
    EXPECT_GE(b, a);
    Timer timer;
    EXPECT_LT(timer.Elapsed(), 1.0);
}
