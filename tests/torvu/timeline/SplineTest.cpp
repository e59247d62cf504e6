/*
 * Checks the evaluation of splines and their loading from XML. The first two tests build splines
 * by hand and probe them at, between, before and after their keys, with looping off and on. The
 * last puts XML texts into an in-memory file system, loads them through an asset proxy and
 * compares values or exception messages.
 */
#include <cmath>
#include "torvu/timeline/SplineArray.h"
#include "halvex/utils/Exception.h"
#include "tests/support/MapFileSystem.h"

#include <gtest/gtest.h>

using Halvex::Exception;
using Halvex::Utils::Vector4t;
using Torvu::Spline4;

namespace {

using V = Vector4t<float>;

// Each key is {left, right, time}; they are added in the order given, so list them by rising time.
Spline4 Make(std::initializer_list<Spline4::Key> keys)
{
    Spline4 s;
    for (const Spline4::Key& k : keys) {
        s.keys.Add(k);
    }
    return s;
}

V All(float v) { return V(v, v, v, v); }

void ExpectNear(const V& a, const V& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
    EXPECT_NEAR(a.w, b.w, 1e-5f);
}

} // namespace

TEST(Spline, CatmullRomThroughLeftAndRightValues)
{
    // The outer neighbours repeat the segment's ends: points 0, 0, 1, 1 give 0.5 at u = 0.5 and
    // (-1 + 3 + 2) / 2 = 2 at u = -1. From the last key's time on, its right value holds.
    Spline4 line = Make({{All(0), All(0), 0}, {All(1), All(2), 1}});
    ExpectNear(line.Evaluate(0.5f, false), All(0.5f));
    ExpectNear(line.Evaluate(1, false), All(2));
    ExpectNear(line.Evaluate(5, false), All(2));
    // Before the first key the first segment extrapolates (u = -1).
    ExpectNear(line.Evaluate(-1, false), All(2.0f));

    // A segment leaves from its key's right value and arrives at the next key's left, so x nears 1
    // just before time 1 and is 5 at it.
    Spline4 jump = Make({{All(0), All(0), 0}, {All(1), All(5), 1}, {All(5), All(5), 2}});
    EXPECT_NEAR(jump.Evaluate(0.999f, false).x, 1.0f, 0.01f);
    EXPECT_NEAR(jump.Evaluate(1.0f, false).x, 5.0f, 1e-5f);

    // A time that compares false with every key (NaN) stays on the keys.
    EXPECT_EQ(jump.FindSegment(NAN), 0);
    EXPECT_EQ(jump.FindSegment(1.5f), 1);
    jump.Evaluate(NAN, false);
    jump.Evaluate(NAN, true);

    Spline4 empty;
    ExpectNear(empty.Evaluate(1, false, All(7)), All(7));
    Spline4 one = Make({{All(1), All(2), 3}});
    ExpectNear(one.Evaluate(2.9f, false), All(1));
    ExpectNear(one.Evaluate(3, false), All(2));
}

TEST(Spline, LoopsOverItsDuration)
{
    Spline4 s = Make({{All(0), All(0), 2}, {All(3), All(3), 4}, {All(1), All(1), 6}});
    EXPECT_EQ(s.Duration(), 4.0f);
    // The duration runs from first key to last, 6 - 2 = 4, so time 7 wraps to 7 - 4 = 3.
    ExpectNear(s.Evaluate(7, true), s.Evaluate(3, true));
    ExpectNear(s.Evaluate(7, true), s.Evaluate(3, false));
    // All keys at one time: nothing to loop over, and no NaN.
    Spline4 flat = Make({{All(1), All(1), 2}, {All(2), All(2), 2}});
    EXPECT_EQ(flat.Evaluate(9, true).x, 2.0f);
    struct {
        float time;
        int segment;
    } segments[] = {{1, 0}, {2, 0}, {3, 0}, {4, 1}, {5.5f, 1}, {6, 2}, {9, 2}};
    // A key's own time belongs to the segment it starts; times before the first key give 0, and
    // from the last key on the result is that key's index, 2.
    for (auto c : segments) {
        EXPECT_EQ(s.FindSegment(c.time), c.segment) << c.time;
    }
}

TEST(SplineArray, ReadsTheFileFormat)
{
    Testing::MapFileSystem* files = new Testing::MapFileSystem;
    files->files["Splines/camera.xml"] =
        "<splineArray>\n"
        "\t<spline>\n"
        "\t\t<key time=\"0\">\n\t\t\t<Vector4 name=\"left\" value=\"0, 0, 0, 0\"/>\n"
        "\t\t\t<Vector4 name=\"right\" value=\"0, 0, 0, 0\"/>\n\t\t</key>\n"
        "\t\t<key time=\"1\">\n\t\t\t<Vector4 name=\"left\" value=\"1, 1, 1, 1\"/>\n"
        "\t\t\t<Vector4 name=\"right\" value=\"2, 2, 2, 2\"/>\n\t\t</key>\n"
        "\t</spline>\n"
        "\t<spline>\n\t\t<key time=\"0.5\"><Vector4 name=\"right\" value=\"0.5, 1\"/></key>\n\t</spline>\n"
        "</splineArray>\n";
    // The elements are called V here and the reader still gets as far as their attributes; its
    // messages say Vector4 regardless.
    const struct {
        const char* file;
        const char* text;
        const char* message;
    } failures[] = {
        {"a.xml", "<s><spline><key/></spline></s>", "Missing time-attribute in <key>"},
        {"b.xml", "<s><spline><key time='1'><V value='1'/></key></spline></s>", "Missing name-attribute in <Vector4>"},
        {"c.xml", "<s><spline><key time='1'><V name='left'/></key></spline></s>", "Missing value-attribute in <Vector4>"},
        {"d.xml", "<s><spline><key time='1'><V name='middle' value='1'/></key></spline></s>",
         "Unknown value-name: middle"},
        {"e.xml", "<s><spline><key time='soon'/></spline></s>", "Unable to convert string to float"},
    };
    for (const auto& f : failures) {
        files->files[f.file] = f.text;
    }
    {
        // The inner block destroys the spline arrays and the proxy before the file system is
        // released below.
        Halvex::Utils::Assets::Proxy proxy(files, nullptr, nullptr, nullptr);
        Torvu::SplineArray splines("Splines/camera.xml", &proxy);
        ASSERT_EQ(splines.Count(), 2);
        ExpectNear(splines[0]->Evaluate(0.5f, false), All(0.5f));
        // This key has no left value and only two numbers for the right: both are accepted, and
        // the absent components read as 0.
        EXPECT_EQ(splines[1]->keys[0].right, V(0.5f, 1, 0, 0));
        EXPECT_EQ(splines.GetDescriptor(), "Splines/camera.xml");
        for (const auto& f : failures) {
            try {
                Torvu::SplineArray broken(f.file, &proxy);
                ADD_FAILURE() << f.file;
            } catch (const Exception& e) {
                EXPECT_STREQ(e.GetMessage(), f.message);
            }
        }
    }
    files->Release();
}
