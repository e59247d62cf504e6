/*
 * Runs timeline elements at chosen times and checks what their children were given. Probes append
 * their calls to a string log, so one comparison covers arguments, order and the absence of extra
 * calls. The loader and blend tests use recording services and read the device calls or states
 * left behind. The last test runs no element: it collects windows from a nested tree and derives
 * sample times from them.
 */
#include "torvu/filters/Blend.h"
#include "torvu/loading/Loader.h"
#include "torvu/timeline/TimelineEx.h"
#include "torvu/timeline/TimelineWindows.h"
#include "halvex/utils/Exception.h"
#include "tests/support/MapFileSystem.h"
#include "tests/support/TestServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

using namespace Torvu;

namespace {

// Records the arguments of every run.
struct Probe : TimelineElement {
    // Probes keep a borrowed pointer to the log, so several can share one, and its order is then
    // the order of calls across them.
    explicit Probe(std::vector<std::string>* log, const char* name = "") : log(log), name(name) {}
    void Run(float time, float start, float end) override { Record("run", time, start, end); }
    void RunCustom(float time, float start, float end) override { Record("custom", time, start, end); }
    void Record(const char* pass, float time, float start, float end)
    {
        std::ostringstream s;
        s << name << pass << "(" << time << "," << start << "," << end << ")";
        log->push_back(s.str());
    }
    std::vector<std::string>* log;
    const char* name;
};

} // namespace

TEST(Timeline, HalfOpenWindows)
{
    std::vector<std::string> log;
    Probe probe(&log);
    // A timeline whose window is left at its defaults runs no child, even at time 0; the
    // comparison below would show its entries ahead of the window's.
    Timeline never;
    never.Append(&probe);
    never.Run(0, 0, 100);
    never.Run(5, 0, 100);

    Timeline window;
    window.from = 10;
    window.to = 20;
    window.Append(&probe);
    // The start is included and the end excluded, so 9.99 and 20 log nothing. The child is given
    // the window's own 10 and 20 in place of the caller's 0 and 100.
    for (float t : {9.99f, 10.0f, 15.0f, 20.0f}) {
        window.Run(t, 0, 100);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"run(10,10,20)", "run(15,10,20)"}));

    log.clear();
    window.RunCustom(50, 0, 100);  // no window test on the custom pass
    EXPECT_EQ(log, (std::vector<std::string>{"custom(50,0,100)"}));
}

TEST(TimelineEx, RemapsTimeAndWindow)
{
    std::vector<std::string> log;
    Probe probe(&log);
    struct {
        float factor, offset, time;
        // Time and both window ends go through factor * t + offset: 15 gives 2 * 15 + 1 = 31, with
        // ends 21 and 41. Factor 0 collapses all three to the offset, 7, and the child still runs.
        const char* expected;
    } cases[] = {{2, 1, 15, "run(31,21,41)"}, {0, 7, 12, "run(7,7,7)"}, {1, 0, 10, "run(10,10,20)"}};
    for (auto c : cases) {
        TimelineEx ex;
        ex.from = 10;
        ex.to = 20;
        ex.factor = c.factor;
        ex.offset = c.offset;
        ex.Append(&probe);
        log.clear();
        ex.Run(c.time, 0, 100);
        ex.Run(20, 0, 100);  // the window test is on the unmapped time
        EXPECT_EQ(log, (std::vector<std::string>{c.expected}));
    }
}

TEST(TimelineElementArray, BlocksRunOncePerPlaceAndCustomReachesLeaves)
{
    std::vector<std::string> log;
    Probe a(&log, "a"), b(&log, "b");
    TimelineElementArray block;
    block.Append(&a);
    Timeline first, second;
    first.from = 0;
    first.to = 10;
    second.from = 5;
    second.to = 15;
    first.Append(&block);
    second.Append(&block);
    second.Append(&b);
    TimelineElementArray root;
    root.Append(&first);
    root.Append(&second);
    // Time 7 lies in both windows, so the shared block runs twice, each time with the window of
    // the timeline that holds it.
    root.Run(7, 0, 100);
    EXPECT_EQ(log, (std::vector<std::string>{"arun(7,0,10)", "arun(7,5,15)", "brun(7,5,15)"}));

    struct Leaf : TimelineElement {
        void Run(float, float, float) override {}
    } leaf;
    root.Append(&leaf);
    try {
        // The custom pass reaches leaf, which has no RunCustom of its own, so the base class's
        // throws and the exception passes out through root.
        root.RunCustom(7, 0, 100);
        ADD_FAILURE();
    } catch (const Halvex::Exception& e) {
        EXPECT_STREQ(e.GetMessage(), "TimelineElement::RunCustom() not implemented!");
    }
}

TEST(Loader, StepsThroughItsWeights)
{
    Testing::TestServices services;
    Testing::MapFileSystem* files = new Testing::MapFileSystem;
    files->files["loader.xml"] =
        "<loader><interval length='1'/><note/><interval length='2'/><interval/><interval length='1'/></loader>";
    files->files["empty.xml"] = "<loader/>";
    {
        Halvex::Utils::Assets::Proxy proxy(files, nullptr, nullptr, nullptr);
        Loader loader("loader.xml", &proxy);
        // Only intervals with a length count: the note and the bare interval add neither an entry
        // nor weight, leaving 1 + 2 + 1 = 4.
        EXPECT_EQ(loader.intervals.Count(), 3);
        EXPECT_EQ(loader.total, 4.0f);
        std::vector<std::string> log;
        Probe bar(&log);
        loader.Append(&bar);
        services.loader = &loader;

        StepLoader();  // not active yet: drawn, not advanced
        loader.active = true;
        // Each active step advances by one interval before drawing, as a share of the total: 1/4,
        // 3/4, 4/4. The fourth step has no interval left and draws 1 again.
        for (int i = 0; i < 4; ++i) {
            StepLoader();
        }
        services.running = true;
        StepLoader();  // the show runs: no more loading frames
        EXPECT_EQ(log, (std::vector<std::string>{"run(0,0,1)", "run(0.25,0,1)", "run(0.75,0,1)", "run(1,0,1)",
                                                 "run(1,0,1)"}));
        int clears = 0, presents = 0;
        for (const std::string& line : services.recordingDevice.log) {
            clears += line == "Clear(2,0,0,0,0,1,0)";
            presents += line == "Present";
        }
        EXPECT_EQ(clears, 5);
        EXPECT_EQ(presents, 5);

        Loader empty("empty.xml", &proxy);
        // Without intervals there is no total to divide by, and the fraction must come out as 0,
        // not NaN.
        EXPECT_EQ(empty.Fraction(), 0.0f);
    }
    files->Release();
}

TEST(Blend, LeavesLessEqualDepthAndBlendingOff)
{
    Testing::TestServices services;
    const struct {
        int source, destination;
    } modes[] = {{2, 1}, {2, 3}, {8, 0}, {9, 5}};
    for (auto m : modes) {
        Filters::Blend blend(m.source, m.destination);
        struct Check : TimelineElement {
            Halvex::Utils::State* state;
            // Both starting values fail the checks below, so a child that is not run cannot pass.
            int source = -1;
            bool depth = true;
            void Run(float, float, float) override
            {
                source = Halvex::Graphics::DescOf(state->CurrentBlendState()).sourceAlpha;
                depth = Halvex::Graphics::DescOf(state->CurrentDepthStencilState()).depthTestEnable;
            }
        } check;
        check.state = &services.recordingState;
        blend.Append(&check);
        blend.Run(0, 0, 1);
        EXPECT_EQ(check.source, m.source);
        EXPECT_FALSE(check.depth);
        // The child saw the states during Run; these are the ones left after it. The next mode
        // starts from them, since the services outlive the loop.
        EXPECT_FALSE(Halvex::Graphics::DescOf(services.recordingState.CurrentBlendState()).enable);
        const auto& depth = Halvex::Graphics::DescOf(services.recordingState.CurrentDepthStencilState());
        EXPECT_TRUE(depth.depthTestEnable);
        EXPECT_EQ(depth.depthCompare, Halvex::Graphics::CompareFunctionLessEqual);
    }
}

// The windows of a script in show time, however deep and remapped, and the
// times that see each of them: a short window's middle, and both sides of
// every change.
TEST(TimelineWindows, WindowsComeInShowTimeAndEveryOneIsSampled)
{
    Timeline section, inner, fill;
    TimelineEx slow;
    TimelineElementArray blend;  // as a filter or a layer holds its children
    section.from = 10, section.to = 20;
    slow.from = 12, slow.to = 16, slow.factor = 0.25f, slow.offset = -3;  // its children see 0 to 1
    inner.from = 0.5f, inner.to = 0.625f;                                 // 14 s to 14.5 s of the show
    fill.from = 18, fill.to = 18.25f;
    slow.Append(&inner);
    blend.Append(&fill);  // under an element that is no window
    section.Append(&slow);
    section.Append(&blend);
    TimelineElement* main[] = {&section};
    // A child's window maps back through its parent by (t - offset) / factor: 0.5 becomes (0.5 +
    // 3) / 0.25 = 14. Depth counts enclosing windows only, so fill is at 1 although blend lies
    // between.
    const std::vector<TimelineWindow> windows = CollectWindows(main, 1);
    ASSERT_EQ(windows.size(), 4u);
    const double expected[4][3] = {{10, 20, 0}, {12, 16, 1}, {14, 14.5, 2}, {18, 18.25, 1}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(windows[i].from, expected[i][0], 1e-5);
        EXPECT_NEAR(windows[i].to, expected[i][1], 1e-5);
        EXPECT_EQ(windows[i].depth, int(expected[i][2]));
    }

    const double frame = 1.0 / 30;
    const std::vector<double> times = ChangeTimes(windows, 1, 21, frame);
    auto has = [&](double t) {
        return std::any_of(times.begin(), times.end(), [&](double s) { return std::fabs(s - t) < 1e-5; });
    };
    for (double t : {10 - frame, 10.0, 18.25 - frame, 18.0, 14.5 - frame, 14.5, 20 - frame, 20.0}) {
        EXPECT_TRUE(has(t)) << "a change at " << t;
    }
    EXPECT_TRUE(has(18.125)) << "the short fill's middle";
    EXPECT_TRUE(has(14.25)) << "the remapped window's middle";
    // The middle of slow could not show this, as 14 is also the start of inner.
    EXPECT_FALSE(has(15)) << "the middle of a window a grid sees";
    // Each window gives its four edges, the short ones their middle too.
    EXPECT_EQ(times.size(), 4u * 4 + 2);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_EQ(std::adjacent_find(times.begin(), times.end()), times.end());
    EXPECT_LT(times.back(), 21);
}
