/*
 * Checks the script language from text to running timeline: header attributes and defaults, the
 * evaluation of values, the binding of variables, error reports, and the values that elements
 * write frame by frame. Documents live in the fixture's file map and must be stored there before a
 * script that names them is constructed. The constructor reads the header, and BuildTimeline()
 * then turns the main loop into elements. The frames of the last test depend on their order,
 * because a variable keeps its value until something writes it again.
 */
#include "torvu/filters/Blend.h"
#include "torvu/timeline/Timeline.h"
#include "halvex/utils/Exception.h"
#include "tests/support/ScriptFixture.h"

#include <gtest/gtest.h>

using namespace Torvu;
using Halvex::Utils::String;

namespace {

using Testing::Fatal;

// NewName() raises the counter before using it, so two documents made in one test never share an
// entry in the file map. Failure() turns a script that should not work into a value that can be
// compared.
class DemoScriptTest : public Testing::ScriptFixture {
protected:
    // A document name no other script of the test has used.
    std::string NewName() { return "demo" + std::to_string(++scriptCount) + ".xml"; }

    // The report of a script that fails to read or build.
    Fatal Failure(const std::string& mainloop, const std::string& head = "")
    {
        // Construction and build are both inside the try, so errors in the header and in the main
        // loop come back the same way.
        try {
            Script(mainloop, head)->BuildTimeline();
        } catch (const Fatal& f) {
            return f;
        }
        // A script that works by mistake gives this text, which matches no expected message, so
        // the table reports the row and goes on.
        return Fatal{"(no failure)", ""};
    }
};

} // namespace

TEST_F(DemoScriptTest, HeaderAndDefaults)
{
    // With no attributes given, each value is a default of its own: the aspect stays 1.6 although
    // 800 / 600 is about 1.33.
    DemoScript* plain = Script("");
    EXPECT_EQ(plain->GetTitle(), "Kestrova Demo Engine 3.0");
    EXPECT_FLOAT_EQ(plain->GetAspect(), 1.6f);
    EXPECT_EQ(plain->GetNfo(), "file_id.diz");
    EXPECT_EQ(plain->GetSoundtrack(), "soundtrack.ogg");
    EXPECT_EQ(plain->GetWidth(), 800);
    EXPECT_EQ(plain->GetHeight(), 600);

    // An aspect is either a ratio, 16:9 giving about 1.778, or a plain number. A resolution
    // without an `x` is used for both sides, so 640 means 640 by 640.
    struct {
        const char* aspect;
        const char* resolution;
        float expectedAspect;
        int width, height;
    } cases[] = {{"16:9", "640", 16.0f / 9.0f, 640, 640}, {"1.25", "1024x768", 1.25f, 1024, 768}};
    for (auto c : cases) {
        const std::string name = NewName();
        // The second soundtrack tag has no desc and must leave the name set by the first one in
        // place.
        files->files[name] = std::string("<demo title='Show' aspect='") + c.aspect + "' defaultResolution='" +
                             c.resolution + "'><soundtrack desc='m.ogg'/><soundtrack/><nfo desc='x.nfo'/>" +
                             "<mainloop/></demo>";
        DemoScript script(name.c_str(), &proxy);
        EXPECT_EQ(script.GetTitle(), "Show");
        EXPECT_FLOAT_EQ(script.GetAspect(), c.expectedAspect);
        EXPECT_EQ(script.GetWidth(), c.width);
        EXPECT_EQ(script.GetHeight(), c.height);
        EXPECT_EQ(script.GetSoundtrack(), "m.ogg");
        EXPECT_EQ(script.GetNfo(), "x.nfo");
    }
}

TEST_F(DemoScriptTest, ValueSyntax)
{
    // A define stands for text, not for a number: RES holds a whole resolution and is resolved
    // where it is used.
    DemoScript* s = Script("", "<define name='SPEED' value='2.5'/><define name='RES' value='320x200'/>");
    // Operators apply strictly from left to right, with no precedence: 1+2*3 is (1+2)*3 = 9 and
    // 8/2/2 is 4/2 = 2. Empty text counts as 0 and surrounding blanks are ignored. In 2e2-1 the
    // minus follows a digit, so it subtracts: 200 - 1 = 199.
    struct {
        const char* text;
        float value;
    } floats[] = {{"1+2*3", 9}, {"10-4", 6}, {"-2+5", 3}, {"8/2/2", 2}, {"", 0}, {" 7 ", 7}, {"SPEED*2", 5},
                  // A sign after an exponent letter is the exponent's.
                  {"5.5e+1", 55}, {"-1e-30", -1e-30f}, {"2e2-1", 199}, {"1E+1*2", 20}, {".5e1+1", 6}};
    for (auto c : floats) {
        EXPECT_FLOAT_EQ(s->EvaluateFloat(c.text), c.value) << c.text;
    }
    // The quotient is -3.5, and the conversion to an integer cuts towards zero, giving -3 and not
    // -4.
    EXPECT_EQ(s->EvaluateInt("-7/2"), -3);
    int w, h;
    s->ParseResolution("RES", &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    // An operand that is neither a number nor a define is an error, not 0.
    EXPECT_THROW(s->EvaluateFloat("1+x"), Halvex::Exception);
    // Case matters: scripts write `true` in lower case, and the capital is refused.
    EXPECT_THROW(s->EvaluateBool("True"), Halvex::Exception);
    try {
        // Defines are replaced in names too. SPEED becomes 2.5, which starts with a digit, hence
        // the complaint about a name that looks valid.
        s->ReadName("SPEED");
        ADD_FAILURE();
    } catch (const Halvex::Exception& e) {
        EXPECT_STREQ(e.GetMessage(), "name-attribute must start with a letter");
    }
}

TEST_F(DemoScriptTest, VectorBindings)
{
    DemoScript* s = Script("");
    // These lookups create the variables. `cam.z` is left out on purpose, so that the binding has
    // to create it.
    s->GetFloatVariable("cam.x");
    s->GetFloatVariable("cam.y");
    s->GetFloatVariable("a.x");
    float slots[3] = {-1, -1, -1};
    // One name stands for a whole vector, with slots 0, 1 and 2 bound to the x, y and z
    // components.
    s->BindVector("cam", slots, 3);
    EXPECT_EQ(s->GetFloatVariable("cam.z")->targets.Count(), 1);
    s->GetFloatVariable("cam.y")->Write(4);
    EXPECT_EQ(slots[1], 4);

    float mixed[3] = {0, 0, 0};
    // A list may mix constants and variables. The constants are stored straight away, while the
    // middle slot follows `a.x` on later writes.
    s->BindVector("1, a.x, 3", mixed, 3);
    s->GetFloatVariable("a.x")->Write(8);
    EXPECT_EQ(mixed[0], 1);
    EXPECT_EQ(mixed[1], 8);
    EXPECT_EQ(mixed[2], 3);
    try {
        // Unlike `cam`, `other` has no component variables, so it counts as a list with one entry
        // where three are needed.
        s->BindVector("other", mixed, 3);
        ADD_FAILURE();
    } catch (const Halvex::Exception& e) {
        EXPECT_STREQ(e.GetMessage(), "Too few values in vector");
    }
}

TEST_F(DemoScriptTest, ReportsFailuresWithThePhaseCaption)
{
    files->files["bad.xml"] = "<splines><spline><key/></spline></splines>";
    files->files["loader.xml"] = "<loader/>";
    const std::string key = "<key time='0'><Vector4 name='left' value='0, 0, 0, 0'/></key>";
    // The reader goes by nesting and not by the names of the outer tags, so `a` and `s` do as well
    // as the longer names used in the last test.
    files->files["one.xml"] = "<a><s>" + key + "</s></a>";
    files->files["nan.xml"] = "<a><s><key time='nan'/></s></a>";
    // The second key lies before the first; the report gives the time of the key that breaks the
    // order, 1.
    files->files["order.xml"] = "<a><s><key time='2'/><key time='1'/></s></a>";
    files->files["value.xml"] = "<a><s><key time='0'><Vector4 name='left' value='1, 2x'/></key></s></a>";
    files->files["negative.xml"] = "<loader><interval length='2'/><interval length='-1'/></loader>";
    files->files["endless.xml"] = "<loader><interval length='inf'/></loader>";
    // The caption tells the phase. Header errors, including those in a spline file, say "Error
    // Parsing Script", while main loop errors say "DemoScript Parser". A loader file is named in
    // the header but read during the build, so its errors carry the second caption. Blocks must be
    // defined before they are run, which is why the row with `later` fails.
    const struct {
        std::string mainloop, head, message, caption;
    } cases[] = {
        {"", "<intro/>", "Invalid tag: intro", "Error Parsing Script"},
        {"", "<splines/>", "<splines> missing desc-attribute", "Error Parsing Script"},
        {"", "<splines desc='bad.xml'/>", "Missing time-attribute in <key>", "Error Parsing Script"},
        {"", "<define name='1x' value='2'/>", "name-attribute must start with a letter", "Error Parsing Script"},
        {"<sparkle/>", "", "Unknown element: sparkle", "DemoScript Parser"},
        {"<float value='1'/>", "", "Missing name-attribute", "DemoScript Parser"},
        {"<float name='9a' value='1'/>", "", "name-attribute must start with a letter", "DemoScript Parser"},
        {"<float2 name='p'><const/></float2>", "", "Invalid number of child-elements. Must be 2", "DemoScript Parser"},
        {"<float name='p'><square/></float>", "", "Invalid <float> Element: square", "DemoScript Parser"},
        {"<run block='later'/><block name='later'/>", "", "Invalid block-name", "DemoScript Parser"},
        {"<run/>", "", "Missing block-attribute", "DemoScript Parser"},
        {"<spline name='s'/>", "", "Missing index-attribute", "DemoScript Parser"},
        {"<spline index='0'/>", "", "Missing name-attribute", "DemoScript Parser"},
        {"<spline index='0' name='s'/>", "", "Index out of bounds", "DemoScript Parser"},
        {"<blend mode='screen'/>", "", "Not a blend mode: screen", "DemoScript Parser"},
        {"<float3 name='c' value='1,2'/>", "", "Too few values in vector", "DemoScript Parser"},
        {"<time from='soon'/>", "", "Unable to convert string to float", "DemoScript Parser"},
        // A number is the whole operand or an error, and a result must be finite.
        {"<time from='55abc'/>", "", "Unable to convert string to float", "DemoScript Parser"},
        {"<time from='0x10'/>", "", "Unable to convert string to float", "DemoScript Parser"},
        {"<time from='1,2'/>", "", "Unable to convert string to float", "DemoScript Parser"},
        {"<time from='1e'/>", "", "Unable to convert string to float", "DemoScript Parser"},
        {"<time factor='nan'/>", "", "Unable to convert string to float", "DemoScript Parser"},
        {"<time factor='1e39'/>", "", "Unable to convert string to float", "DemoScript Parser"},
        {"<time factor='0/0'/>", "", "Not a finite number: 0/0", "DemoScript Parser"},
        {"<time offset='1/0'/>", "", "Not a finite number: 1/0", "DemoScript Parser"},
        {"<blur passes='100000000'/>", "", "passes out of range (0 to 64): 100000000", "DemoScript Parser"},
        {"<glow passes='-1'/>", "", "passes out of range (0 to 64): -1", "DemoScript Parser"},
        {"<blur resolution='1e30'/>", "", "Invalid resolution: 1e30", "DemoScript Parser"},
        {"<spline index='0' name='s' component='4'/>", "<splines desc='one.xml'/>",
         "Spline component out of range (0 to 3): 4", "DemoScript Parser"},
        {"<float name='f'><spline index='0' component='-1'/></float>", "<splines desc='one.xml'/>",
         "Spline component out of range (0 to 3): -1", "DemoScript Parser"},
        {"", "<splines desc='nan.xml'/>", "Unable to convert string to float", "Error Parsing Script"},
        {"", "<splines desc='order.xml'/>", "Spline keys out of order at time 1", "Error Parsing Script"},
        {"", "<splines desc='value.xml'/>", "Unable to convert string to float", "Error Parsing Script"},
        // What the header made before its error goes with it (the sanitized build reports a leak).
        {"", "<splines desc='one.xml'/><intro/>", "Invalid tag: intro", "Error Parsing Script"},
        {"", "<loader desc='negative.xml'/>", "Invalid interval length: -1", "DemoScript Parser"},
        {"", "<loader desc='endless.xml'/>", "Unable to convert string to float", "DemoScript Parser"},
        {"<float name='b'><spectrum index='512'/></float>", "", "Spectrum index out of range (0 to 511): 512",
         "DemoScript Parser"},
        {"<float name='b'><spectrum index='-1'/></float>", "", "Spectrum index out of range (0 to 511): -1",
         "DemoScript Parser"},
        {"<float name='b'><spectrum index='1e30'/></float>", "", "Not an integer value: 1e30", "DemoScript Parser"},
        {"", "<loader desc='missing.xml'/>",
         "The following asset could not be loaded: missing.xml\nXmlLoader: Error document empty.\n", "DemoScript Parser"},
    };
    // The limits differ by type: 1e39 is beyond the largest float, about 3.4e38, and fails as a
    // number, while 1e30 is a valid float but fits no int, so it fails later as an index or a
    // resolution.
    for (const auto& c : cases) {
        Fatal f = Failure(c.mainloop, c.head);
        EXPECT_EQ(f.message, c.message) << c.mainloop << c.head;
        EXPECT_EQ(f.caption, c.caption) << c.mainloop << c.head;
    }

    // The header is read before any define, and the letterbox divides by what it gives.
    const struct {
        const char* attributes;
        const char* message;
    } headers[] = {
        {"defaultResolution='1e30'", "Invalid resolution: 1e30"},
        {"defaultResolution='0'", "Invalid resolution: 0"},
        {"defaultResolution='-640x480'", "Invalid resolution: -640x480"},
        {"defaultResolution='640x4a0'", "Unable to convert string to float"},
        {"aspect='16:0'", "Invalid aspect: 16:0"},
        {"aspect='16:9px'", "Unable to convert string to float"},
    };
    // These attributes sit on the demo tag itself, so the document is written out here instead of
    // through Script().
    for (const auto& h : headers) {
        const std::string name = NewName();
        files->files[name] = std::string("<demo ") + h.attributes + "><mainloop/></demo>";
        try {
            // The constructor alone must throw; no build is needed for a header error.
            DemoScript script(name.c_str(), &proxy);
            ADD_FAILURE() << h.attributes;
        } catch (const Fatal& f) {
            EXPECT_EQ(f.message, h.message) << h.attributes;
            EXPECT_EQ(f.caption, "Error Parsing Script") << h.attributes;
        }
    }
    // Nesting that would overflow the XML parser's stack is refused before
    // parsing, however the text hides it (the parser ends `<?x>` at its first '>').
    std::string deep, hidden = "<?x>";
    // `deep` gets 1001 time tags, which with demo and mainloop makes 1003 levels, just over the
    // limit of 1000. `hidden` opens 200000 elements behind the odd processing tag.
    for (int i = 0; i < 200000; ++i) {
        deep += i < 1001 ? "<time>" : "";
        hidden += "<a>";
    }
    // The time tags are never closed. Since depth is checked before parsing, the report must be
    // about nesting and not about mismatched tags.
    for (const std::string& text : {"<demo><mainloop>" + deep + "</mainloop></demo>", hidden}) {
        const std::string deepName = NewName();
        files->files[deepName] = text;
        try {
            DemoScript script(deepName.c_str(), &proxy);
            ADD_FAILURE();
        } catch (const Fatal& f) {
            EXPECT_EQ(f.message, "The following asset could not be loaded: " + deepName +
                                     "\nXmlLoader: XML elements nested deeper than 1000 levels: " + deepName + "\n");
        }
    }

    // A well-formed document with the wrong root element is refused as well.
    files->files["show.xml"] = "<show/>";
    try {
        DemoScript script("show.xml", &proxy);
        ADD_FAILURE();
    } catch (const Fatal& f) {
        EXPECT_EQ(f.message, "Invalid Demoscript File");
    }
    files->files["empty.xml"] = "<demo/>";
    try {
        DemoScript script("empty.xml", &proxy);
        script.BuildTimeline();
        ADD_FAILURE();
    } catch (const Fatal& f) {
        // A document with no main loop has its own caption, different from the two in the table
        // above.
        EXPECT_EQ(f.message, "No mainloop-element");
        EXPECT_EQ(f.caption, "Demoscript Loader");
    }
}

// Each name gives its own pair of operands, alpha equal to colour.
TEST_F(DemoScriptTest, BlendModesGiveTheirOperands)
{
    // The last blend names no mode and must give the same operands as `replace`.
    DemoScript* s = Script("<blend mode='add'/><blend mode='replace'/><blend mode='multiply'/>"
                           "<blend mode='subtract'/><blend/>");
    s->BuildTimeline();
    const int expected[5][2] = {{2, 1}, {2, 3}, {8, 0}, {9, 5}, {2, 3}};
    // Stops the test here on a wrong count, since the loop indexes five elements and casts each
    // one without a check.
    ASSERT_EQ(s->GetMain().Count(), 5);
    for (int i = 0; i < 5; ++i) {
        auto* blend = static_cast<Filters::Blend*>(s->GetMain()[i]);
        EXPECT_EQ(blend->sourceColor, expected[i][0]) << i;
        EXPECT_EQ(blend->destinationColor, expected[i][1]) << i;
        EXPECT_EQ(blend->sourceAlpha, expected[i][0]) << i;
        EXPECT_EQ(blend->destinationAlpha, expected[i][1]) << i;
    }
}

TEST_F(DemoScriptTest, ElementsThatInsertNothing)
{
    // A block is only stored until something runs it, and a bool with neither value nor child
    // writes nothing. The loader content has no intervals, so no loader is made.
    DemoScript* s = Script("<block name='b'><float name='x' value='1'/></block><bool name='quiet'/>"
                           "<float2 name='p'><const value='1'/><const value='2'/><const value='3'/></float2>",
                           "<loader><float name='never' value='1'/></loader>");
    s->BuildTimeline();
    ASSERT_EQ(s->GetMain().Count(), 1);  // only the float2
    // A third child is dropped without an error, whereas too few children is an error in the
    // failure table.
    EXPECT_EQ(static_cast<TimelineElementArray*>(s->GetMain()[0])->children.Count(), 2);
    EXPECT_EQ(s->GetLoader(), nullptr);
}

TEST_F(DemoScriptTest, ARealisticScriptGivesTheValuesComputedByHand)
{
    services.loading = false;
    // With threshold 0.1 and scale 10 in the script, `band` becomes (0.35 - 0.1) * 10 = 2.5.
    services.spectrum[3] = 0.35f;
    // The first spline runs from 0 to 100 over 10 seconds in its second component, the one `cam.x`
    // reads as component 1. The second spline runs over 4 seconds and is read with looping.
    files->files["paths.xml"] =
        "<splineArray>\n"
        "\t<spline>\n"
        "\t\t<key time=\"0\">\n\t\t\t<Vector4 name=\"left\" value=\"0, 0, 0, 0\"/>\n"
        "\t\t\t<Vector4 name=\"right\" value=\"0, 0, 0, 0\"/>\n\t\t</key>\n"
        "\t\t<key time=\"10\">\n\t\t\t<Vector4 name=\"left\" value=\"0, 100, 0, 0\"/>\n"
        "\t\t\t<Vector4 name=\"right\" value=\"0, 100, 0, 0\"/>\n\t\t</key>\n"
        "\t</spline>\n"
        "\t<spline>\n"
        "\t\t<key time=\"0\"><Vector4 name=\"left\" value=\"1, 2, 0, 0\"/><Vector4 name=\"right\" value=\"1, 2, 0, 0\"/></key>\n"
        "\t\t<key time=\"4\"><Vector4 name=\"left\" value=\"3, 6, 0, 0\"/><Vector4 name=\"right\" value=\"3, 6, 0, 0\"/></key>\n"
        "\t</spline>\n"
        "</splineArray>\n";
    // The second window covers outer times 10 to 30 and hands its children time * 2 - 20, so its
    // inner window of 0 to 10 is measured in that new time. `copy` and `pair` stand last and read
    // what earlier elements have written. `speed` has frequency 0, so its sine is 0 and the offset
    // 1 is what remains.
    files->files["demo.xml"] = R"(<demo title="Test Show" aspect="16:9" defaultResolution="1280x720">
  <soundtrack desc="music.ogg"/>
  <define name="SPEED" value="2"/>
  <define name="END" value="20"/>
  <splines desc="paths.xml"/>
  <mainloop>
    <block name="pulse">
      <float name="counter"><linear/></float>
    </block>
    <time from="0" to="END">
      <float name="fade"><linear scale="0.1"/></float>
      <run block="pulse"/>
    </time>
    <time from="10" to="END+10" factor="SPEED" offset="-20">
      <float name="speed"><sinus amp="2" freq="0" ampOffset="1"/></float>
      <float3 name="cam"><spline index="0" component="1"/><const value="5"/><linear scale="SPEED" bias="1"/></float3>
      <time from="0" to="10">
        <run block="pulse"/>
      </time>
    </time>
    <float name="band"><spectrum index="3" scale="10" threshold="0.1"/></float>
    <bool name="flash"><trigger time="12"/></bool>
    <bool name="lights"><switch time="20"/></bool>
    <spline2 index="1" name="pos" loop="true"/>
    <float name="copy" value="fade"/>
    <float2 name="pair" value="1, cam.y"/>
  </mainloop>
</demo>)";
    DemoScript script("demo.xml", &proxy);
    script.BuildTimeline();
    EXPECT_FLOAT_EQ(script.GetAspect(), 16.0f / 9.0f);

    // `lights` starts as true, so finding it false at time 5 proves that the switch wrote to it.
    bool flash = false, lights = true;
    script.GetBoolVariable("flash")->Bind(&flash);
    script.GetBoolVariable("lights")->Bind(&lights);
    auto value = [&](const char* name) { return script.GetFloatVariable(name)->value; };
    // Elements run in document order, so within one frame a later element sees what an earlier one
    // wrote.
    auto frame = [&](float t) {
        for (int i = 0; i < script.GetMain().Count(); ++i) {
            script.GetMain()[i]->Run(t, 0, 150);
        }
    };

    frame(5);
    EXPECT_FLOAT_EQ(value("fade"), 0.5f);
    EXPECT_FLOAT_EQ(value("counter"), 5);
    // Time 5 lies before the second window opens at 10, so nothing inside it has run.
    EXPECT_FALSE(script.GetFloatVariable("speed")->IsWritten());
    EXPECT_FLOAT_EQ(value("band"), 2.5f);
    EXPECT_FALSE(flash);
    EXPECT_FALSE(lights);
    // Looped: 5 is 1 into the 4-second spline, u = 0.25.
    EXPECT_FLOAT_EQ(value("pos.x"), 1.40625f);
    // The share of the way between two keys is 0.5u + 1.5u² - u³, which is 0.203125 at u = 0.25.
    // That gives x = 1 + 2 * 0.203125 and y = 2 + 4 * 0.203125.
    EXPECT_FLOAT_EQ(value("pos.y"), 2.8125f);
    EXPECT_FLOAT_EQ(value("copy"), 0.5f);
    EXPECT_FLOAT_EQ(value("pair.x"), 1);
    // `cam.y` has not been written yet and still reads as 0.
    EXPECT_FLOAT_EQ(value("pair.y"), 0);

    frame(12);  // the remapped window sees 12 * 2 - 20 = 4
    EXPECT_FLOAT_EQ(value("fade"), 1.2f);
    EXPECT_FLOAT_EQ(value("speed"), 1);
    // Remapped time 4 of 10 is u = 0.4, and 0.2 + 0.24 - 0.064 = 0.376 of the way to 100.
    EXPECT_NEAR(value("cam.x"), 37.6f, 1e-4f);
    EXPECT_FLOAT_EQ(value("cam.y"), 5);
    // The linear element gives time * scale + bias, here 4 * 2 + 1 = 9.
    EXPECT_FLOAT_EQ(value("cam.z"), 9);
    // The block ran twice: 12 in the first window, then 4 in the remapped one.
    EXPECT_FLOAT_EQ(value("counter"), 4);
    // The trigger is set for 12 and holds for this frame; by the next one, at 25, it is false
    // again, while the switch stays on from 20 onwards.
    EXPECT_TRUE(flash);
    EXPECT_FALSE(lights);
    // 12 is three full loops of 4 seconds, so the spline is back at its first key.
    EXPECT_FLOAT_EQ(value("pos.x"), 1);
    EXPECT_FLOAT_EQ(value("pos.y"), 2);
    EXPECT_FLOAT_EQ(value("copy"), 1.2f);
    EXPECT_FLOAT_EQ(value("pair.y"), 5);

    frame(25);  // remapped 30: past the camera spline's end, outside the inner window
    EXPECT_FLOAT_EQ(value("cam.x"), 100);
    // The linear element does not stop where the spline does: 30 * 2 + 1 = 61.
    EXPECT_FLOAT_EQ(value("cam.z"), 61);
    EXPECT_FLOAT_EQ(value("counter"), 4);
    EXPECT_FALSE(flash);
    EXPECT_TRUE(lights);
    // The first window closed at 20, so `fade` keeps the value from time 12 instead of falling
    // back to 0.
    EXPECT_FLOAT_EQ(value("fade"), 1.2f);

    frame(40);
    // Time 40 is past the second window's end at 30, so the camera keeps the value written at 25.
    // Had the window run, remapped time 60 would have given 121.
    EXPECT_FLOAT_EQ(value("cam.z"), 61);
    EXPECT_TRUE(lights);
}
