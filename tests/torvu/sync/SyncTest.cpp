// Sync tracks: their interpolation, their evaluation as a show plays and
// seeks, their file read and written, and the script's track element.

#include "torvu/sync/FloatTrackVariable.h"
#include "torvu/sync/SyncEditor.h"
#include "torvu/sync/SyncTracks.h"
#include "halvex/platform/InputEvents.h"
#include "tests/support/ScriptFixture.h"
#include "halvex/utils/Exception.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <set>
#include <random>
#include <string>
#include <vector>

using namespace Torvu;
using Testing::Fatal;

namespace {

// The value by the definitions, found by walking every key: what the cached
// walk must agree with.
float Reference(const std::vector<SyncKey>& keys, double row)
{
    if (keys.empty()) {
        return 0;
    }
    if (row < keys.front().row) {
        return keys.front().value;
    }
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        if (row < keys[i + 1].row) {
            const double t = (row - keys[i].row) / (keys[i + 1].row - keys[i].row);
            const double a = keys[i].value, b = keys[i + 1].value;
            const double p0 = i > 0 ? keys[i - 1].value : a, p3 = i + 2 < keys.size() ? keys[i + 2].value : b;
            switch (keys[i].interpolation) {
            case SyncInterpolation::Step: return float(a);
            case SyncInterpolation::Linear: return float(a + (b - a) * t);
            case SyncInterpolation::Smooth: return float(a + (b - a) * (3 * t * t - 2 * t * t * t));
            case SyncInterpolation::Ramp: return float(a + (b - a) * t * t);
            case SyncInterpolation::CatmullRom:
                // The curve through p1 and p2 with tangents (p2 - p0) / 2 and (p3 - p1) / 2 (Hermite form).
                return float((2 * t * t * t - 3 * t * t + 1) * a + (t * t * t - 2 * t * t + t) * (b - p0) / 2 +
                             (-2 * t * t * t + 3 * t * t) * b + (t * t * t - t * t) * (p3 - a) / 2);
            }
        }
    }
    return keys.back().value;
}

class SyncTest : public Testing::ScriptFixture {
protected:
    // Reads a sync file's text; the refusal's message, or "" when it is read.
    std::string Read(const std::string& text, SyncTracks* into)
    {
        const std::string name = "sync" + std::to_string(++files_) + ".xml";
        files->files[name] = text;
        try {
            into->Read(proxy.LoadXml(name.c_str(), this));
        } catch (const Halvex::Exception& e) {
            return e.GetMessage();
        }
        return "";
    }
    int files_ = 0;
};

} // namespace

TEST(SyncInterpolation, EachModeFollowsItsFormula)
{
    // Between 2 and 6 (neighbours 0 and 10), a quarter of the way along.
    const struct {
        SyncInterpolation mode;
        float expected;
    } cases[] = {
        {SyncInterpolation::Step, 2},
        {SyncInterpolation::Linear, 3},                 // 2 + 4 * 0.25
        {SyncInterpolation::Smooth, 2 + 4 * 0.15625f},  // 3t^2 - 2t^3 = 0.15625
        {SyncInterpolation::Ramp, 2.25f},               // 2 + 4 * 0.0625
        {SyncInterpolation::CatmullRom, 2.859375f},     // Hermite with tangents 3 and 4
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(SyncInterpolate(c.mode, 0, 2, 6, 10, 0.25), c.expected, 1e-6) << SyncInterpolationName(c.mode);
        // Every mode starts at its key and (but for step) arrives at the next.
        EXPECT_EQ(SyncInterpolate(c.mode, 0, 2, 6, 10, 0), 2) << SyncInterpolationName(c.mode);
        if (c.mode != SyncInterpolation::Step) {
            EXPECT_NEAR(SyncInterpolate(c.mode, 0, 2, 6, 10, 1), 6, 1e-6) << SyncInterpolationName(c.mode);
        }
        SyncInterpolation back;
        ASSERT_TRUE(SyncInterpolationFromName(SyncInterpolationName(c.mode), &back));
        EXPECT_EQ(back, c.mode);
    }
}

// The cached walk gives what the definition gives, playing forward frame by
// frame, jumping about, and after keys change under it.
TEST(SyncTrack, ValuesAgreeWithTheDefinitionHoweverTheRowsCome)
{
    std::mt19937 random(7);
    std::vector<SyncKey> keys;
    for (int row = 3; row < 400; row += 1 + int(random() % 9)) {
        keys.push_back({row, float(int(random() % 200)) / 10 - 10, SyncInterpolation(random() % syncInterpolationCount)});
    }
    SyncTrack track("t");
    track.SetKeys(keys);
    for (double row = -2; row < 420; row += 0.37) {
        ASSERT_NEAR(track.ValueAt(row), Reference(keys, row), 1e-5) << "forward, row " << row;
    }
    for (int i = 0; i < 2000; ++i) {
        const double row = double(random() % 42000) / 100 - 5;
        ASSERT_NEAR(track.ValueAt(row), Reference(keys, row), 1e-5) << "jumping, row " << row;
    }
    EXPECT_EQ(track.ValueAt(NAN), keys.front().value);
    // Edits: a key replaced, one added between, one removed.
    track.SetKey({keys[5].row, 42, SyncInterpolation::Linear});
    track.SetKey({keys[9].row + 1 < keys[10].row ? keys[9].row + 1 : keys[9].row, -3, SyncInterpolation::Smooth});
    EXPECT_TRUE(track.DeleteKey(keys[20].row));
    EXPECT_FALSE(track.DeleteKey(1));
    const std::vector<SyncKey> edited = track.GetKeys();
    for (double row = 0; row < 420; row += 0.5) {
        ASSERT_NEAR(track.ValueAt(row), Reference(edited, row), 1e-5) << "edited, row " << row;
    }
    SyncTrack empty("e");
    EXPECT_EQ(empty.ValueAt(10), 0);
}

TEST_F(SyncTest, TheFileReadsBackAsItWasWritten)
{
    SyncTracks tracks;
    ASSERT_EQ(Read("<sync bpm='128' rowsPerBeat='6'>"
                   "<track name='tunnel:glow'><key row='0' value='1' interpolation='linear'/>"
                   "<key row='12' value='0.1' interpolation='catmullrom'/><key row='24' value='-2.5e-3'/></track>"
                   "<track name='a &amp; b'/></sync>",
                   &tracks),
              "");
    EXPECT_EQ(tracks.GetRowsPerBeat(), 6);
    EXPECT_DOUBLE_EQ(tracks.RowAt(60.0 / 128), 6);  // one beat
    const SyncTrack* glow = tracks.Find("tunnel:glow");
    ASSERT_NE(glow, nullptr);
    ASSERT_EQ(glow->GetKeys().size(), 3u);
    EXPECT_EQ(glow->GetKeys()[2].interpolation, SyncInterpolation::Step);  // the default
    EXPECT_EQ(glow->GetKeys()[1].value, 0.1f);
    const std::string text = tracks.Write();
    EXPECT_NE(text.find("    <key row=\"12\" value=\"0.1\" interpolation=\"catmullrom\"/>\n"), std::string::npos) << text;
    // Tracks come in name order, whatever order the file had them in.
    EXPECT_LT(text.find("a &amp; b"), text.find("tunnel:glow")) << text;
    SyncTracks again;
    ASSERT_EQ(Read(text, &again), "");
    EXPECT_EQ(again.Write(), text);
    ASSERT_NE(again.Find("a & b"), nullptr);
    // Names in any script, as UTF-8, come back as they went.
    SyncTracks named;
    ASSERT_EQ(Read("<sync><track name='gl\xc3\xb6w \xe2\x86\x92 \xf0\x9f\x8e\xb5'/></sync>", &named), "");
    SyncTracks namedAgain;
    ASSERT_EQ(Read(named.Write(), &namedAgain), "");
    EXPECT_NE(namedAgain.Find("gl\xc3\xb6w \xe2\x86\x92 \xf0\x9f\x8e\xb5"), nullptr);
    // The Rocket editor's column order and bookmarks are the file's too.
    again.SetOrder({"gone", "tunnel:glow", "a & b"});
    again.SetBookmarks({32, 8});
    const std::string ordered = again.Write();
    EXPECT_NE(ordered.find("<track name=\"tunnel:glow\" column=\"0\">"), std::string::npos) << ordered;
    EXPECT_NE(ordered.find("  <bookmark row=\"8\"/>\n  <bookmark row=\"32\"/>\n</sync>"), std::string::npos) << ordered;
    SyncTracks third;
    ASSERT_EQ(Read(ordered, &third), "");
    EXPECT_EQ(third.GetOrder(), (std::vector<std::string>{"tunnel:glow", "a & b"}));
    EXPECT_EQ(third.GetBookmarks(), (std::set<int>{8, 32}));
    EXPECT_EQ(third.Write(), ordered);
}

TEST(SyncNumber, TheShortestTextThatReadsBackWithoutAnExponentWhereItReadsBetter)
{
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {1, "1"},         {0.1f, "0.1"},           {-100, "-100"},     {-99.99999f, "-99.99999"},
        {1e6f, "1000000"}, {123456792, "123456792"}, {1e20f, "1e+20"},  {-2.5e-3f, "-0.0025"},
        {1e-7f, "1e-07"},  {0.0085604f, "0.0085604"}, {0, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SyncNumber(c.value), c.text) << c.value;
        EXPECT_EQ(std::strtof(SyncNumber(c.value).c_str(), nullptr), c.value) << c.value;
    }
}

TEST_F(SyncTest, MalformedFilesAreRefusedAndChangeNothing)
{
    // A track's keys in a file of their own.
    auto InTrack = [](const char* keys) { return std::string("<sync><track name='t'>") + keys + "</track></sync>"; };
    const struct {
        std::string file;
        const char* message;
    } cases[] = {
        {InTrack("<key row='4' value='1'/><key row='2' value='1'/>"), "keys out of order in track t at row 2 (after row 4)"},
        {InTrack("<key row='4' value='1'/><key row='4' value='2'/>"), "two keys on one row in track t at row 4"},
        {InTrack("<key row='0' value='1' interpolation='cubic'/>"),
         "unknown interpolation \"cubic\" in track t at row 0 (step, linear, smooth, ramp or catmullrom)"},
        {InTrack("<key row='0' value='nan'/>"), "value is not a finite number in track t at row 0: \"nan\""},
        {InTrack("<key row='0' value='inf'/>"), "value is not a finite number in track t at row 0: \"inf\""},
        {InTrack("<key row='0' value='1e39'/>"), "value is not a finite number in track t at row 0: \"1e39\""},
        {InTrack("<key row='0' value='1x'/>"), "value is not a finite number in track t at row 0: \"1x\""},
        {InTrack("<key row='0'/>"), "value is not a finite number in track t at row 0: \"\""},
        {InTrack("<key row='-1' value='0'/>"), "a key's row is not a whole number from 0 to 10000000 in track t: \"-1\""},
        {InTrack("<key row='1.5' value='0'/>"), "a key's row is not a whole number from 0 to 10000000 in track t: \"1.5\""},
        {InTrack("<key value='0'/>"), "a key's row is not a whole number from 0 to 10000000 in track t: \"\""},
        {InTrack("<keys/>"), "unknown element <keys> in track t (keys only)"},
        {"<sync bpm='0'/>", "bpm is not a tempo (above 0, at most 1000): 0"},
        {"<sync bpm='fast'/>", "bpm is not a tempo (above 0, at most 1000): fast"},
        {"<sync rowsPerBeat='0'/>", "rowsPerBeat is not a whole number from 1 to 96: 0"},
        {"<sync><track/></sync>", "a <track> without a name"},
        {"<sync><track name='a'/><track name='a'/></sync>", "two tracks named a"},
        {"<sync><key/></sync>", "unknown element <key> (tracks and bookmarks only)"},
        {"<sync><track name='a' column='0'/><track name='b' column='0'/></sync>", "tracks a and b in one column"},
        // Written back as UTF-8, these would not read again.
        {"<sync><track name='a\xff\xfe'/></sync>", "a track's name is not UTF-8 text"},
        {"<sync><track name='\xc0\xaf'/></sync>", "a track's name is not UTF-8 text"},
        {"<sync><track name='\xe2\x82'/></sync>", "a track's name is not UTF-8 text"},
        {"<sync><track name='a' column='-1'/></sync>", "column of track a is not a whole number from 0 to 100000: -1"},
        {"<sync><bookmark row='x'/></sync>", "a bookmark's row is not a whole number from 0 to 10000000: \"x\""},
        {"<tracks/>", "the root element is <tracks>, not <sync>"},
    };
    SyncTracks tracks;
    ASSERT_EQ(Read("<sync><track name='kept'><key row='1' value='5'/></track></sync>", &tracks), "");
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.file, &tracks), std::string("Sync file: ") + c.message) << c.file;
    }
    // Nothing refused replaced what was read before.
    ASSERT_NE(tracks.Find("kept"), nullptr);
    EXPECT_EQ(tracks.Find("kept")->ValueAt(0), 5);
    EXPECT_EQ(tracks.GetRowsPerBeat(), 4);
}

TEST_F(SyncTest, AScriptReadsATrackIntoAFloat)
{
    files->files["sync.xml"] = "<sync bpm='120' rowsPerBeat='4'><track name='glow'>"
                               "<key row='0' value='0' interpolation='linear'/><key row='8' value='4'/></track>"
                               "<track name='unused'/></sync>";
    // A bias adds a value or another variable, read as it is that frame.
    Torvu::DemoScript* script = Script("<float name='g'><track name='glow'/></float>"
                                       "<float name='base'><linear scale='10'/></float>"
                                       "<float name='lifted'><track name='glow' bias='base'/></float>"
                                       "<float name='raised'><track name='glow' bias='0.5'/></float>",
                                       "<sync desc='sync.xml'/>");
    script->BuildTimeline();
    float g = -1, lifted = -1, raised = -1;
    script->GetFloatVariable("g")->Bind(&g);
    script->GetFloatVariable("lifted")->Bind(&lifted);
    script->GetFloatVariable("raised")->Bind(&raised);
    RunMain(script, 0.5f);  // row 4 at eight rows a second
    EXPECT_FLOAT_EQ(g, 2);
    EXPECT_FLOAT_EQ(lifted, 7);
    EXPECT_FLOAT_EQ(raised, 2.5f);
    RunMain(script, 10);
    EXPECT_FLOAT_EQ(g, 4);
    EXPECT_FLOAT_EQ(lifted, 104);
    ASSERT_EQ(script->GetSync()->GetUsed().size(), 1u);
    EXPECT_EQ(script->GetSync()->GetUsed()[0]->GetName(), "glow");

    const struct {
        const char *head, *message;
    } cases[] = {
        {"<sync desc='sync.xml'/>", "Sync track missing from sync.xml: glare"},
        {"", "Sync track glare read without a <sync> file"},
    };
    for (const auto& c : cases) {
        try {
            Script("<float name='g'><track name='glare'/></float>", c.head)->BuildTimeline();
            ADD_FAILURE() << c.message;
        } catch (const Fatal& f) {
            EXPECT_EQ(f.message, c.message);
        }
    }
    files->files["broken.xml"] = "<sync><track name='t'><key row='2' value='1'/><key row='1' value='1'/></track></sync>";
    try {
        Script("", "<sync desc='broken.xml'/>");
        ADD_FAILURE();
    } catch (const Fatal& f) {
        EXPECT_EQ(f.message, "Sync file: keys out of order in track t at row 1 (after row 2)");
        EXPECT_EQ(f.caption, "Error Parsing Script");
    }
}

namespace {

// The editor over tracks a and b (the script's columns), rows of 4 a beat.
class SyncEditorTest : public SyncTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Read("<sync bpm='120' rowsPerBeat='4'><track name='a'><key row='0' value='1' interpolation='linear'/>"
                       "<key row='8' value='3'/></track><track name='b'/><track name='unused'/></sync>",
                       &tracks),
                  "");
        tracks.MarkUsed(tracks.Find("a"));
        tracks.MarkUsed(tracks.Find("b"));
        editor.reset(new SyncEditor(&tracks));
    }
    // Keys as typed: plain characters, or {code, control, shift}.
    void Press(const std::vector<SyncEditor::Key>& keys)
    {
        for (const SyncEditor::Key& k : keys) {
            editor->Handle(k);
        }
    }
    void Type(const std::string& text)
    {
        for (char c : text) {
            editor->Handle({c == '\n' ? int(Halvex::Input::KeyReturn) : int(std::toupper(c))});
        }
    }
    std::string Keys(const char* name)
    {
        std::string out;
        for (const SyncKey& k : tracks.Find(name)->GetKeys()) {
            out += std::to_string(k.row) + ":" + SyncNumber(k.value) + SyncInterpolationName(k.interpolation)[0] + " ";
        }
        return out;
    }

    SyncTracks tracks;
    std::unique_ptr<SyncEditor> editor;
};

using namespace Halvex::Input;
const SyncEditor::Key down{KeyDown}, up{KeyUp}, right{KeyRight}, shiftDown{KeyDown, false, true},
    shiftRight{KeyRight, false, true};
SyncEditor::Key Control(int code) { return {code, true, false}; }

} // namespace

TEST_F(SyncEditorTest, TypingSetsKeysThatTheShowReadsAtOnce)
{
    EXPECT_EQ(editor->GetColumnCount(), 2);  // the tracks the script reads
    Press({down, down, down, down});
    Type("2.5\n");
    EXPECT_EQ(Keys("a"), "0:1l 4:2.5l 8:3s ");  // a new key takes the interpolation of the one before
    EXPECT_FLOAT_EQ(tracks.Find("a")->ValueAt(2), 1.75f);
    Type("-1e-2\n");
    EXPECT_EQ(Keys("a"), "0:1l 4:-0.01l 8:3s ");
    Type("1-\n");  // not a number: nothing changes, and the panel says so
    EXPECT_EQ(Keys("a"), "0:1l 4:-0.01l 8:3s ");
    EXPECT_EQ(editor->GetStatus(), "not a number: 1-");
    Press({{'I'}, {'I'}});  // linear, smooth, ramp
    EXPECT_EQ(Keys("a"), "0:1l 4:-0.01r 8:3s ");
    Press({right});
    Type("7\n");
    EXPECT_EQ(Keys("b"), "4:7l ");
    EXPECT_TRUE(editor->IsDirty());
    int seekTo = -1;
    EXPECT_TRUE(editor->TakeSeek(&seekTo));  // the show follows the cursor
    EXPECT_EQ(seekTo, 4);
    EXPECT_FALSE(editor->TakeSeek(&seekTo));
}

TEST_F(SyncEditorTest, BlocksAreCopiedPastedDeletedAndShifted)
{
    Press({right});
    Type("5\n");
    Press({{KeyLeft}, shiftDown, shiftDown, shiftDown, shiftDown, shiftRight, Control('C')});  // rows 0-4 of a and b
    Press({{KeyEscape}, {KeyHome}, {KeyLeft}});
    for (int i = 0; i < 16; ++i) {
        Press({down});
    }
    Press({Control('V')});
    EXPECT_EQ(Keys("a"), "0:1l 8:3s 16:1l ");
    EXPECT_EQ(Keys("b"), "0:5l 16:5l ");
    Press({{KeyInsert}});  // at row 16, in column a
    EXPECT_EQ(Keys("a"), "0:1l 8:3s 17:1l ");
    Press({Control(KeyDelete), Control(KeyDelete)});  // row 16 out, then row 16 (the key) out
    EXPECT_EQ(Keys("a"), "0:1l 8:3s ");
    Press({{KeyHome}, shiftRight, shiftDown, {KeyDelete}});
    EXPECT_EQ(Keys("a"), "8:3s ");
    EXPECT_EQ(Keys("b"), "16:5l ");
    Press({{KeyHome}});
    Press({Control('X')});  // an empty row of b: nothing to undo
    Press({Control('Z'), Control('Z'), Control('Z'), Control('Z'), Control('Z')});
    EXPECT_EQ(Keys("a"), "0:1l 8:3s ");  // back to the file and the first key in b
    EXPECT_EQ(Keys("b"), "0:5l ");
    Press({Control('Y'), Control('Y')});
    EXPECT_EQ(Keys("b"), "0:5l 16:5l ");
    // A new edit drops what could be redone.
    Type("9\n");
    EXPECT_FALSE(editor->CanRedo());
}

TEST_F(SyncEditorTest, ValuesScaleAndOffsetAndTheCursorJumps)
{
    Press({shiftDown, shiftDown, shiftDown, shiftDown, shiftDown, shiftDown, shiftDown, shiftDown});  // rows 0-8
    Type("2");
    Press({{'M'}});
    EXPECT_EQ(Keys("a"), "0:2l 8:6s ");
    Type("-0.5");
    Press({{'A'}});
    EXPECT_EQ(Keys("a"), "0:1.5l 8:5.5s ");
    Press({{'M'}});  // nothing typed
    EXPECT_EQ(editor->GetStatus(), "type a factor, then M");
    // A beat, a bar, bookmarks, home.
    Press({{KeyEscape}, {KeyHome}, Control(KeyDown)});
    EXPECT_EQ(editor->GetRow(), 4);
    Press({{KeyPageDown}});
    EXPECT_EQ(editor->GetRow(), 20);
    Press({{'B'}, {KeyHome}, {'B'}, {KeyPageDown}, {KeyPageDown}, Control(KeyPageUp)});
    EXPECT_EQ(editor->GetRow(), 20);
    Press({Control(KeyPageUp)});
    EXPECT_EQ(editor->GetRow(), 0);
    Press({Control(KeyPageDown)});
    EXPECT_EQ(editor->GetRow(), 20);
    Press({{'B'}});  // off again
    EXPECT_EQ(editor->GetBookmarks(), (std::set<int>{0}));
    Press({{KeyUp}, {KeyUp}});
    EXPECT_EQ(editor->GetRow(), 18);
    for (int i = 0; i < 30; ++i) {
        Press({up});
    }
    EXPECT_EQ(editor->GetRow(), 0);
    // A loop over the selected rows.
    Press({shiftDown, shiftDown, Control('L')});
    EXPECT_TRUE(editor->IsLooping());
    EXPECT_EQ(editor->GetLoopFrom(), 0);
    EXPECT_EQ(editor->GetLoopTo(), 2);
}

// A rebuilt show reads the file from disk; what the editor changed and did
// not save goes into the new tracks, and the cursor, selection and history stay.
TEST_F(SyncEditorTest, UnsavedChangesSurviveARebuild)
{
    Press({down, down});
    Type("4\n");
    Press({shiftDown});
    SyncTracks rebuilt;
    ASSERT_EQ(Read("<sync><track name='a'><key row='0' value='1' interpolation='linear'/><key row='8' value='3'/>"
                   "</track><track name='b'/></sync>",
                   &rebuilt),
              "");
    rebuilt.MarkUsed(rebuilt.Find("b"));
    rebuilt.MarkUsed(rebuilt.Find("a"));
    editor->Attach(&rebuilt);
    EXPECT_EQ(rebuilt.Find("a")->GetKeys().size(), 3u);
    EXPECT_EQ(editor->GetRow(), 3);
    EXPECT_TRUE(editor->HasSelection());
    EXPECT_EQ(editor->GetColumnName(0), "b");  // the new script's order
    EXPECT_TRUE(editor->CanUndo());
    editor->MarkSaved();
    EXPECT_FALSE(editor->IsDirty());
    // Recording writes every named track at the cursor, made when missing, as one step.
    editor->SetKeysAtCursor({{"camera:x", 1}, {"camera:y", 2}});
    ASSERT_NE(rebuilt.Find("camera:y"), nullptr);
    EXPECT_EQ(rebuilt.Find("camera:y")->GetKeys()[0].row, 3);
    Press({Control('Z')});
    // Undone, the recording's tracks are gone, not saved empty.
    EXPECT_EQ(rebuilt.Find("camera:x"), nullptr);
    EXPECT_EQ(rebuilt.Write().find("camera"), std::string::npos) << rebuilt.Write();
    EXPECT_TRUE(editor->IsDirty());
    SyncTracks again;
    ASSERT_EQ(Read(rebuilt.Write(), &again), "");
    again.MarkUsed(again.Find("a"));
    editor->Attach(&again);
    EXPECT_EQ(again.Find("camera:x"), nullptr);
    // Ctrl+Shift+Z redoes, as Ctrl+Y does.
    Press({{'Z', true, true}});
    ASSERT_NE(again.Find("camera:x"), nullptr);
    EXPECT_EQ(again.Find("camera:x")->GetKeys().size(), 1u);
}

TEST_F(SyncEditorTest, OnlyChangesMarkTheFileAndTheHistoryIsBounded)
{
    Press({right, {KeyDelete}, shiftDown, shiftDown, Control('X')});  // rows of b, which has no keys
    EXPECT_FALSE(editor->IsDirty());
    EXPECT_FALSE(editor->CanUndo());
    Press({{KeyEscape}, {KeyLeft}, {KeyEnd}});
    EXPECT_EQ(editor->GetRow(), 8);  // a's last key
    Press({right, {KeyEnd}});
    EXPECT_EQ(editor->GetStatus(), "no keys in this track");
    Press({{KeyLeft}, {KeyHome}});
    const int edits = int(SyncEditor::maxUndo) + 5;
    for (int i = 1; i <= edits; ++i) {
        Type(std::to_string(i) + "\n");
    }
    for (size_t i = 0; i < SyncEditor::maxUndo; ++i) {
        Press({Control('Z')});
    }
    EXPECT_EQ(tracks.Find("a")->KeyAt(0)->value, 5);  // the five oldest edits are let go
    Press({Control('Z')});
    EXPECT_EQ(editor->GetStatus(), "nothing to undo");
}

// GNU Rocket's project file: what it holds comes in, what it cannot hold (a
// curve) goes out as the nearest it has, and a damaged one is refused.
TEST_F(SyncTest, RocketProjectsComeInAndGoOut)
{
    SyncTracks tracks;
    files->files["project.rocket"] =
        "<?xml version='1.0' encoding='utf-8'?><rootElement><tracks rows='100' rowsPerBeat='8'>"
        "<track name='cam:x' folded='0'><key row='0' value='1.5' interpolation='1'/><key row='16' value='-2' "
        "interpolation='3'/></track><track name='glow'/></tracks><bookmarks><bookmark row='4'/></bookmarks>"
        "</rootElement>";
    SyncTracks::RocketGrid grid;
    tracks.ReadRocket(proxy.LoadXml("project.rocket", this), &grid);
    EXPECT_EQ(tracks.GetRowsPerBeat(), 8);
    EXPECT_EQ(grid.rowsPerBeat, 8);
    EXPECT_EQ(grid.beatsPerMinute, 0);  // not in the file
    EXPECT_EQ(tracks.GetOrder(), (std::vector<std::string>{"cam:x", "glow"}));
    EXPECT_EQ(tracks.GetBookmarks(), (std::set<int>{4}));
    ASSERT_NE(tracks.Find("cam:x"), nullptr);
    EXPECT_EQ(tracks.Find("cam:x")->GetKeys()[1].interpolation, SyncInterpolation::Ramp);
    EXPECT_FLOAT_EQ(tracks.Find("cam:x")->ValueAt(8), -0.25f);
    tracks.Find("glow")->SetKey({4, 2, SyncInterpolation::CatmullRom});
    int curves = -1;
    const std::string text = tracks.WriteRocket(&curves);
    EXPECT_EQ(curves, 1);
    EXPECT_NE(text.find("<key row=\"4\" value=\"2\" interpolation=\"2\"/>"), std::string::npos) << text;
    files->files["again.rocket"] = text;
    SyncTracks again;
    again.ReadRocket(proxy.LoadXml("again.rocket", this));
    EXPECT_EQ(again.Find("cam:x")->GetKeys().size(), 2u);
    // The old editor's files have <tracks> at the root.
    files->files["old.rocket"] = "<tracks rows='10'><track name='a'><key row='1' value='4' interpolation='0'/></track></tracks>";
    again.ReadRocket(proxy.LoadXml("old.rocket", this));
    EXPECT_EQ(again.Find("a")->ValueAt(5), 4);
    files->files["bad.rocket"] = "<tracks><track name='a'><key row='1' value='4' interpolation='4'/></track></tracks>";
    try {
        again.ReadRocket(proxy.LoadXml("bad.rocket", this));
        ADD_FAILURE();
    } catch (const Halvex::Exception& e) {
        EXPECT_STREQ(e.GetMessage(), "Sync file: unknown interpolation \"4\" in track a at row 1 (0 to 3)");
    }
    EXPECT_NE(again.Find("a"), nullptr);  // what was read before stays
}
