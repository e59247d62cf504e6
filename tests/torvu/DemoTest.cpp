/*
 * Checks parts of the player without a real window: picture fitting, the launcher's choices,
 * saving the soundtrack, per-frame input, the single Demo and the outermost error guard. Input
 * travels from event queues in the fakes through InputSnapshot::Update, and the test then reads
 * the resulting fields. The fatal error handler outlives a test, so the tests that swap it put the
 * old one back. Their handlers throw, which turns a fatal report into something a test can catch.
 */
#include "torvu/Demo.h"
#include "torvu/Fit.h"
#include "torvu/InputSnapshot.h"
#include "torvu/gui/LauncherDialog.h"
#include "torvu/gui/LauncherModel.h"
#include "torvu/services/FatalError.h"
#include "halvex/platform/Context.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/UtilsException.h"
#include "tests/support/MapFileSystem.h"
#include "tests/support/ScriptFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

using namespace Torvu;
using Halvex::Utils::Array;
using Halvex::Utils::Vector2t;
using Halvex::Utils::Vector4t;

// The last argument is the shape of the whole surface as displayed, so pixels need not be square.
// For 1000x500 shown at 16:9, a 4:3 picture takes 1000 * (4/3) / (16/9) = 750 columns, leaving 125
// on each side. For 1024x768 shown at 4:3, a 1.6 picture takes 1024 / 1.6 = 640 rows, leaving 64
// above and below.
TEST(Fit, Letterboxes)
{
    struct {
        int width, height;
        float aspect, display;
        Vector4t<int> expected;
    } cases[] = {
        {1024, 768, 1.6f, 4.0f / 3.0f, {0, 64, 1024, 640}},
        {800, 600, 1.6f, 4.0f / 3.0f, {0, 50, 800, 500}},
        {1280, 720, 1.6f, 1.6f, {0, 0, 1280, 720}},
        {1000, 500, 4.0f / 3.0f, 16.0f / 9.0f, {125, 0, 750, 500}},
    };
    for (auto c : cases) {
        EXPECT_EQ(Fit(c.width, c.height, c.aspect, c.display), c.expected) << c.width << "x" << c.height;
    }
}

TEST(LauncherModel, ListsAndPreselection)
{
    Array<Vector2t<int>> modes;
    // Seven modes go in and three come out: the two repeats collapse, 639x480 and 800x479 each
    // miss the minimum by one pixel, and 640x480 itself stays.
    for (auto m : {Vector2t<int>(1680, 1050), Vector2t<int>(1024, 768), Vector2t<int>(1024, 768),
                   Vector2t<int>(640, 480), Vector2t<int>(639, 480), Vector2t<int>(800, 479), Vector2t<int>(1680, 1050)}) {
        modes.Add(m);
    }
    LauncherModel model;
    model.Build(modes, 1680, 1050);
    ASSERT_EQ(model.GetResolutions().Count(), 3);
    EXPECT_EQ(model.ResolutionText(0), "1680x1050");
    EXPECT_EQ(model.ResolutionText(2), "640x480");
    LauncherModel::Choice pre = model.Preselection();
    EXPECT_EQ(pre.resolutionIndex, 0);
    EXPECT_EQ(model.AspectText(pre.aspectIndex), "16:10");
    EXPECT_EQ(pre.backendIndex, 1);
    EXPECT_EQ(pre.antialiasingIndex, 2);
    EXPECT_TRUE(pre.fullscreen && pre.verticalSync && !pre.mute);
    EXPECT_EQ(model.GetAspects().Count(), 12);
    EXPECT_EQ(model.AspectText(11), "2:3");

    // A second Build on the same model must replace the first screen's values. 1280 / 1024 is
    // 1.25, so the aspect follows the screen even when the resolution has to fall back to the
    // first entry.
    model.Build(modes, 1280, 1024);
    EXPECT_EQ(model.AspectText(model.Preselection().aspectIndex), "5:4");
    EXPECT_EQ(model.Preselection().resolutionIndex, 0);  // the screen's size is not listed
}

TEST(LauncherModel, ConfirmedSettings)
{
    Array<Vector2t<int>> modes;
    modes.Add(Vector2t<int>(800, 600));
    modes.Add(Vector2t<int>(1920, 1080));
    LauncherModel model;
    model.Build(modes, 1920, 1080);

    LauncherModel::Choice windowed = model.Preselection();
    windowed.resolutionIndex = 0;
    windowed.aspectIndex = 2;  // 16:9, which a window does not use
    windowed.fullscreen = false;
    windowed.antialiasingIndex = 3;
    windowed.backendIndex = 0;
    windowed.mute = true;
    LauncherModel::Settings s = model.Confirm(windowed);
    EXPECT_EQ(s.width, 800);
    EXPECT_FLOAT_EQ(s.aspect, 800.0f / 600.0f);
    // Confirm turns list indexes into values: antialiasing 3 gives 6 samples and 2 gives 4;
    // backend 0 gives 1 and 1 gives 2.
    EXPECT_EQ(s.multisampleCount, 6);
    EXPECT_EQ(s.backend, 1);
    // Options is 3 with fullscreen and vertical sync both on, and 2 here, where only vertical sync
    // is left.
    EXPECT_EQ(s.options, 2);
    EXPECT_TRUE(s.muted);

    LauncherModel::Settings full = model.Confirm(model.Preselection());
    EXPECT_EQ(full.width, 1920);
    EXPECT_FLOAT_EQ(full.aspect, 16.0f / 9.0f);
    EXPECT_EQ(full.backend, 2);
    EXPECT_EQ(full.options, 3);
    EXPECT_EQ(full.multisampleCount, 4);
}

// "Save Soundtrack" writes the archive's soundtrack where the viewer chose,
// and reports nothing it cannot do; nothing is thrown into the toolkit.
TEST(LauncherDialog, WritesTheSoundtrackOrNothing)
{
    // Fails by exception instead of by an empty stream; WriteSoundtrack has to turn that into a
    // plain false.
    struct Throwing : Halvex::Utils::FileSystem {
        Halvex::Utils::InputStream* Open(Halvex::Utils::String) override
        {
            throw Halvex::Exception("Couldn't locate file in zip-archive: music.ogg");
        }
    };
    Testing::MapFileSystem archive;
    // The explicit length keeps the zero byte and what follows it; without it the string would end
    // after "OggS" and a copy that stops at a zero would pass.
    archive.files["music.ogg"] = std::string("OggS\0\x01rest", 10);
    Throwing throwing;
    const std::string folder = ::testing::TempDir();
    const struct {
        Halvex::Utils::FileSystem* files;
        const char* soundtrack;
        std::string path;
        bool written;
    } cases[] = {
        {&archive, "music.ogg", folder + "/saved.ogg", true},
        {&archive, "missing.ogg", folder + "/missing.ogg", false},
        {&archive, "music.ogg", folder + "/no such folder/saved.ogg", false},
        {&throwing, "music.ogg", folder + "/thrown.ogg", false},
    };
    for (const auto& c : cases) {
        // A file left by an earlier run would make the existence check below meaningless.
        std::remove(c.path.c_str());
        Torvu::LauncherRequest request;
        request.soundtrack = c.soundtrack;
        request.files = c.files;
        EXPECT_EQ(Torvu::WriteSoundtrack(request, c.path.c_str()), c.written) << c.path;
        std::FILE* in = std::fopen(c.path.c_str(), "rb");
        // A failed save must not leave even an empty file behind.
        EXPECT_EQ(in != nullptr, c.written) << c.path;
        if (in) {
            char bytes[32];
            // The buffer is larger than the 10 bytes expected, so surplus bytes in the file would
            // show as well.
            EXPECT_EQ(std::string(bytes, std::fread(bytes, 1, sizeof bytes, in)), archive.files["music.ogg"]);
            std::fclose(in);
            std::remove(c.path.c_str());
        }
        // Checked after each case, so the failing paths must bring the count back to zero too.
        EXPECT_EQ(archive.open, 0);
    }
}

namespace {

using namespace Halvex::Input;

// The test fills the queue before an Update. Taking an event from an empty queue is undefined, so
// the reader must ask HasNextEvent first.
struct FakeKeyboard : Keyboard {
    std::deque<KeyboardEvent> events;
    bool HasNextEvent() override { return !events.empty(); }
    KeyboardEvent GetNextEvent() override
    {
        KeyboardEvent e = events.front();
        events.pop_front();
        return e;
    }
};

struct FakeMouse : Mouse {
    std::deque<MouseEvent> events;
    // Cursor moves are only recorded; they queue no MouseMove, so the test alone decides which
    // positions the snapshot sees.
    std::vector<std::pair<int, int>> warps;
    bool hidden = false;
    bool HasNextEvent() override { return !events.empty(); }
    MouseEvent GetNextEvent() override
    {
        MouseEvent e = events.front();
        events.pop_front();
        return e;
    }
    void HideCursor() override { hidden = true; }
    void ShowCursor() override { hidden = false; }
    void SetCursorPosition(int x, int y) override { warps.push_back({x, y}); }
};

// The devices are members, so the pointers handed out are valid only as long as the context lives.
struct FakeContext : Context {
    FakeKeyboard keyboard;
    FakeMouse mouse;
    void OnKeyboardEvent(int, int) override {}
    void OnMouseEvent(int, int, int, int, int, int, int) override {}
    int GetJoystickCount() override { return 0; }
    Joystick* GetJoystick(int) override { return nullptr; }
    Keyboard* GetKeyboard() override { return &keyboard; }
    Mouse* GetMouse() override { return &mouse; }
};

// The size fixes the numbers below: the centre is (100, 50), and mouse movement is measured in
// fractions of 200 and 100.
struct FakeWindow : Halvex::Window {
    void SetPosition(int, int) override {}
    void SetTitle(const Halvex::Utils::String&) override {}
    void* GetHandle() override { return nullptr; }
    int GetWidth() override { return 200; }
    int GetHeight() override { return 100; }
};

MouseEvent MakeMouseEvent(int kind, int buttons, int x = 0, int y = 0, int wheel = 0)
{
    return MouseEvent{buttons, x, y, 0, 0, wheel, kind};
}

} // namespace

TEST(InputSnapshot, UpdateRules)
{
    FakeContext* context = new FakeContext;
    context->AddRef();  // the snapshot releases its context; the test reads it after
    FakeWindow window;
    {
        InputSnapshot input(context, &window);
        EXPECT_TRUE(context->mouse.hidden);
        EXPECT_EQ(input.centreX, 100);

        // Escape held from before: down, but not pressed this frame.
        context->keyboard.events = {{257, KeyPressed}};
        input.Update();
        EXPECT_TRUE(input.EscapePressed());
        // A press with no release in between is a repeat: the key stays down but does not count as
        // newly pressed. The character event must not mark 'a' as a held key.
        context->keyboard.events = {{257, KeyPressed}, {'a', KeyCharacter}};  // repeat while held
        input.Update();
        EXPECT_TRUE(input.IsKeyDown(257));
        EXPECT_FALSE(input.EscapePressed());
        // Escape is down before and after this Update, yet it counts as pressed, so events must be
        // applied in order; comparing only the end states would miss it.
        context->keyboard.events = {{257, KeyReleased}, {257, KeyPressed}};
        input.Update();
        EXPECT_TRUE(input.EscapePressed());
        EXPECT_FALSE(input.IsKeyDown('a'));

        context->mouse.events = {MakeMouseEvent(MouseMove, 0, 150, 75), MakeMouseEvent(MouseButtonDown, 1), MakeMouseEvent(MouseButtonDown, 1),
                                 MakeMouseEvent(MouseButtonDown, 2), MakeMouseEvent(MouseButtonUp, 2), MakeMouseEvent(MouseWheel, 0, 0, 0, -120),
                                 MakeMouseEvent(MouseDoubleClick, 4)};
        input.Update();
        // (150 - 100) / 200 and (75 - 50) / 100 both give 0.25. The later button and wheel events
        // carry position 0, 0, which must not replace the position of the move.
        EXPECT_FLOAT_EQ(input.mouseDeltaX, 0.25f);
        EXPECT_FLOAT_EQ(input.mouseDeltaY, 0.25f);
        EXPECT_EQ(context->mouse.warps, (std::vector<std::pair<int, int>>{{100, 50}}));
        // Button 2 went down and up within one Update, so it is gone from the held mask but stays
        // in the pressed mask: 1 | 2 = 3. The double click with 4 enters neither.
        EXPECT_EQ(input.buttons, 1);
        EXPECT_EQ(input.buttonsPressed, 3);
        EXPECT_EQ(input.wheel, -120);

        context->mouse.events = {MakeMouseEvent(MouseMove, 0, 100, 50)};
        input.Update();
        EXPECT_EQ(input.mouseDeltaX, 0);
        EXPECT_EQ(context->mouse.warps.size(), 1u);  // no move: no recentring
        // Presses and wheel movement belong to one Update and start again from zero, even when no
        // such event arrives.
        EXPECT_EQ(input.buttonsPressed, 0);
        EXPECT_EQ(input.wheel, 0);
    }
    // What remains is the test's own reference, and the Release below gives it up.
    EXPECT_EQ(context->GetRefCount(), 1);
    context->Release();
}

TEST(Demo, OnlyOneInstance)
{
    // With a handler that throws, the refused second Demo can be observed here.
    FatalErrorHandler previous = SetFatalErrorHandler(Testing::ThrowFatal);
    Testing::MapFileSystem* files = new Testing::MapFileSystem;
    files->files["demo.xml"] = "<demo title='One'><mainloop/></demo>";
    {
        Demo first("demo.xml", files);
        EXPECT_EQ(Demo::GetTitle(), "One");
        EXPECT_TRUE(first.IsLoading());
        EXPECT_FALSE(first.IsRunning());
        try {
            Demo second("demo.xml", files);
            ADD_FAILURE();
        } catch (const Testing::Fatal& f) {
            EXPECT_EQ(f.message, "Only one instance of Demo allowed!");
            EXPECT_EQ(f.caption, "FATAL ERROR");
        }
    }
    // A script that fails to read, where the fatal error returns to the
    // caller, gives up the place: the next Demo can be made.
    files->files["broken.xml"] = "<demo><mainloop>";
    // A constructor that throws never gets its destructor run, so the place must be given up
    // before the exception leaves. The Demo made next proves that it was.
    EXPECT_THROW(Demo("broken.xml", files), Testing::Fatal);
    {
        Demo after("demo.xml", files);
        EXPECT_EQ(Demo::GetTitle(), "One");
    }
    files->Release();
    SetFatalErrorHandler(previous);
}

namespace {

struct Reported {
    std::string message, caption;
};

// Throws a type that no case body throws, so a report cannot be mistaken for the failure that
// caused it. The texts are copied because the arguments may not outlive the call.
[[noreturn]] void Report(const Halvex::Utils::String& message, const Halvex::Utils::String& caption)
{
    throw Reported{message.CStr(), caption.CStr()};
}

} // namespace

TEST(RunGuarded, EveryFailureEndsTheProgramWithItsMessage)
{
    const Torvu::FatalErrorHandler before = Torvu::SetFatalErrorHandler(Report);
    const struct {
        const char* what;
        std::function<int()> body;
        const char* message;  // null: no report, the body's result 7
        const char* log;      // what goes to standard error before the box
    } cases[] = {
        {"a result", [] { return 7; }, nullptr, ""},
        {"the framework's", []() -> int { throw Halvex::Exception("no program set"); }, "no program set", ""},
        {"a copied message", []() -> int { throw Halvex::Utils::UtilsException(Halvex::Utils::String("a ") + "copy"); },
         "a copy", ""},
        {"a platform call's",
         []() -> int {
             // The result code does not fit a positive int32_t and is stored as a negative number;
             // the log must still show its eight hex digits unsigned. Likewise -1 below becomes
             // 0xFFFFFFFF, and its null name becomes "unknown result".
             throw Halvex::CallException("Clear operation failed", 0, "IDirect3DDevice9::Clear", int32_t(0x8876086C),
                                         "D3DERR_INVALIDCALL");
         },
         "Clear operation failed", "IDirect3DDevice9::Clear failed: D3DERR_INVALIDCALL (0x8876086C)\n"},
        {"a platform call's unnamed result",
         []() -> int {
             throw Halvex::CallException("Error creating texture", 0, "IDirect3DDevice9::CreateTexture", -1, nullptr);
         },
         "Error creating texture", "IDirect3DDevice9::CreateTexture failed: unknown result (0xFFFFFFFF)\n"},
        {"out of memory", []() -> int { throw std::bad_alloc(); }, "Out of memory", ""},
        {"a standard one", []() -> int { throw std::runtime_error("the disk is full"); }, "the disk is full", ""},
        {"anything", []() -> int { throw 42; }, "An unknown failure", ""},
    };
    for (const auto& c : cases) {
        // Capturing anew for each case keeps one case's log out of the next comparison.
        testing::internal::CaptureStderr();
        try {
            EXPECT_EQ(Torvu::RunGuarded(c.body), 7) << c.what;
            EXPECT_EQ(c.message, nullptr) << c.what;
        } catch (const Reported& r) {
            // Stops before a null message is compared as text, which happens if the case that
            // should return normally is reported instead.
            ASSERT_NE(c.message, nullptr) << c.what;
            EXPECT_EQ(r.message, c.message) << c.what;
            EXPECT_EQ(r.caption, "Unhandled Exception") << c.what;
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log) << c.what;
    }
    Torvu::SetFatalErrorHandler(before);
}
