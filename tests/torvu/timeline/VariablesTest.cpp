/*
 * Tests the elements that compute a value for a given time and write it through Variables into
 * bound slots. The tests run elements at chosen times and look at the slot, in places overwriting
 * it first so that a skipped write can be told from a repeated one.
 */
#include "torvu/timeline/BoolVariable.h"
#include "torvu/timeline/FloatLinearVariable.h"
#include "torvu/timeline/FloatSpectrumVariable.h"
#include "torvu/timeline/FloatSplineVariable.h"
#include "torvu/timeline/FloatVariable.h"
#include "halvex/utils/Exception.h"
#include "tests/support/TestServices.h"

#include <gtest/gtest.h>

using namespace Torvu;

namespace {

// A variable bound to one slot, counting how often it is written.
template <class T> struct Watched {
    // Bind keeps the address of slot, so a Watched must stay where it was constructed; a copy's
    // variable would not follow its own slot.
    Watched(T initial) : slot(initial) { variable.Bind(&slot); }
    Variable<T> variable;
    T slot;
};

} // namespace

TEST(Variables, ConstantsWriteOnlyOnChange)
{
    Watched<float> w(-1);
    FloatVariable three(&w.variable);
    three.value = 3;
    three.Run(0, 0, 1);
    EXPECT_EQ(w.slot, 3);
    w.slot = 99;  // a consumer changing its slot is not seen by the variable
    three.Run(1, 0, 1);
    EXPECT_EQ(w.slot, 99);
    FloatLinearVariable other(&w.variable);
    other.Run(5, 0, 1);
    EXPECT_EQ(w.slot, 5);
    // The value of three never changed, but other has since written 5 through the same variable,
    // so 3 is written again. What counts is the variable's last value, not the element's.
    three.Run(2, 0, 1);
    EXPECT_EQ(w.slot, 3);

    // The first run writes even a value equal to what the slot already holds.
    Watched<float> zero(0);
    FloatVariable z(&zero.variable);
    z.Run(0, 0, 1);
    EXPECT_TRUE(zero.variable.IsWritten());

    // Bound parameter slots make one element follow another.
    Watched<float> follower(0);
    FloatVariable copy(&follower.variable);
    w.variable.Bind(&copy.value);
    three.value = 7;
    // three must run before copy: it writes 7 into copy.value, which copy then passes on in the
    // same round.
    three.Run(3, 0, 1);
    copy.Run(3, 0, 1);
    EXPECT_EQ(follower.slot, 7);

    Watched<float> x(0), y(0), zz(0), ww(0);
    Float4Variable four(&x.variable, &y.variable, &zz.variable, &ww.variable);
    four.values[2] = 5;
    four.Run(0, 0, 1);
    EXPECT_EQ(zz.slot, 5);
}

TEST(Variables, Functions)
{
    Testing::TestServices services;
    services.spectrum[7] = 0.2f;
    services.spectrum[8] = 0.5f;
    Watched<float> w(0);
    struct Case {
        const char* name;
        TimelineElement* element;
        float t;
        float expected;
    };
    FloatLinearVariable linear(&w.variable);
    linear.scale = 2;
    linear.bias = 1;
    FloatSinusVariable sine(&w.variable);
    FloatSinusVariable flat(&w.variable);
    flat.amp = 2;
    flat.ampOffset = 1;
    flat.freq = 0;
    FloatSpectrumVariable below(&w.variable), above(&w.variable);
    below.index = 7;
    above.index = 8;
    below.threshold = above.threshold = 0.3f;
    below.scale = above.scale = 10;
    below.bias = above.bias = 1;
    // Linear gives 1.5 * 2 + 1 = 4. With freq 0 the sine is 0 and only ampOffset, 1, is left. A
    // level of 0.2 is under the threshold and gives the bias, 1, while 0.5 gives (0.5 - 0.3) * 10
    // + 1 = 3.
    const Case cases[] = {
        {"linear", &linear, 1.5f, 4},          {"sine", &sine, 3.14159265f / 2, 1}, {"flat sine", &flat, 123, 1},
        {"spectrum below", &below, 0, 1},      {"spectrum above", &above, 0, 3},
    };
    for (const Case& c : cases) {
        c.element->Run(c.t, 0, 1);
        EXPECT_FLOAT_EQ(w.slot, c.expected) << c.name;
    }
}

TEST(Variables, Splines)
{
    Spline4 spline;
    spline.keys.Add(Spline4::Key{{0, 0, 0, 0}, {0, 10, 20, 30}, 0});
    spline.keys.Add(Spline4::Key{{1, 11, 21, 31}, {1, 11, 21, 31}, 1});
    Watched<float> x(0), y(0), z(0);
    FloatSplineVariable one(&spline, &y.variable);
    one.component = 1;
    one.Run(1, 0, 1);
    EXPECT_EQ(y.slot, 11);
    Variable<float>* xyz[3] = {&x.variable, &y.variable, &z.variable};
    Float3SplineVariable three(&spline, xyz);
    // Time 5 is past the last key at 1, so that key's value is held.
    three.Run(5, 0, 1);
    EXPECT_EQ(x.slot, 1);
    EXPECT_EQ(z.slot, 21);
    three.loop = true;
    three.Run(2.0f, 0, 1);  // loops back to the start: the first key's right value
    EXPECT_EQ(z.slot, 20);
}

TEST(Variables, TriggerFiresForOneRun)
{
    Watched<bool> w(false);
    BoolTriggerVariable trigger(&w.variable);
    trigger.time = 5;
    struct {
        float t;
        // The trigger is true for the first run at or after 5, false on the next, then quiet.
        // Going back to 4 writes false and arms it again, so 5.5 fires.
        bool expected;
    } runs[] = {{4.9f, false}, {5.0f, true}, {5.1f, false}, {6, false}, {4, false}, {5.5f, true}, {7, false}};
    for (auto r : runs) {
        w.slot = !r.expected;  // so every write shows
        trigger.Run(r.t, 0, 1);
        if (r.t == 4.9f || r.t == 6) {
            EXPECT_EQ(w.slot, !r.expected) << "wrote at " << r.t;
        } else {
            EXPECT_EQ(w.slot, r.expected) << r.t;
        }
    }
}

TEST(Variables, SwitchAndBool)
{
    Watched<bool> w(true);
    BoolSwitchVariable toggle(&w.variable);
    toggle.time = 10;
    toggle.Run(5, 0, 1);
    EXPECT_FALSE(w.slot);
    w.slot = true;
    toggle.Run(6, 0, 1);  // unchanged: nothing written
    EXPECT_TRUE(w.slot);
    // The slot is already true here; that this run wrote true shows at 11, where nothing is
    // written because the value is unchanged.
    toggle.Run(10, 0, 1);
    EXPECT_TRUE(w.slot);
    w.slot = false;
    toggle.Run(11, 0, 1);
    EXPECT_FALSE(w.slot);

    Watched<bool> b(false);
    BoolVariable constant(&b.variable);
    constant.value = true;
    constant.Run(0, 0, 1);
    EXPECT_TRUE(b.slot);
    EXPECT_THROW(constant.RunCustom(0, 0, 1), Halvex::Exception);
}
