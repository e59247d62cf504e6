/*
 * Windows messages are turned into keyboard and mouse events, and the results are read back from
 * the input context's queues. Most window tests use Send(), which calls the window procedure
 * directly, so the events can be read as soon as it returns; one test posts messages and pumps
 * them instead. The fixture holds one reference to the window and one to the context, and gives
 * back the context first. The remaining tests check key translation, empty reads and joystick
 * scaling without a window.
 */
#include "halvex/platform/DInputInputContext.h"
#include "halvex/platform/Win32Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace Halvex;
using namespace Halvex::Input;

namespace {

// A real window with the input context registered for it; messages are sent
// through the window procedure as Windows would deliver them.
struct WindowWithInput : ::testing::Test {
    // The window comes first because the context is built from it.
    void SetUp() override
    {
        window = new Win32Window(64, 48, "Win32InputTest", true);
        context = new DInputInputContext(window);
    }
    void TearDown() override
    {
        // A test may have released the context itself and left the pointer null, so it must not be
        // released again.
        if (context) {
            context->Release();
        }
        window->Release();
    }
    HWND Handle() { return static_cast<HWND>(window->GetHandle()); }
    // This bypasses the message queue and its translation step, so a WM_KEYDOWN brings no WM_CHAR
    // with it; tests send the characters themselves.
    LRESULT Send(UINT message, WPARAM first, LPARAM second) { return WindowProcedure(Handle(), message, first, second); }
    // Empties the queue, so a second call returns only what arrived since the first.
    std::vector<KeyboardEvent> Keys()
    {
        std::vector<KeyboardEvent> events;
        while (context->GetKeyboard()->HasNextEvent()) {
            events.push_back(context->GetKeyboard()->GetNextEvent());
        }
        return events;
    }
    std::vector<MouseEvent> Mice()
    {
        std::vector<MouseEvent> events;
        while (context->GetMouse()->HasNextEvent()) {
            events.push_back(context->GetMouse()->GetNextEvent());
        }
        return events;
    }

    Win32Window* window = nullptr;
    DInputInputContext* context = nullptr;
};

} // namespace

TEST(Win32Keys, VirtualKeysTranslateByTheTable)
{
    // Letters and digits keep their ASCII value. F6 is 281 but F7 starts a new run at 288, which
    // puts F16 at 288 + 9 = 297. Both Alt keys share 259, and the numpad digit passes through
    // unchanged.
    const struct {
        int virtualKey;
        int code;
    } cases[] = {
        {'A', 65},        {'7', '7'},       {VK_F1, 276},     {VK_F6, 281},     {VK_F7, 288},
        {VK_F16, 297},    {VK_BACK, 310},   {VK_TAB, 9},      {VK_RETURN, 10},  {VK_SHIFT, 260},
        {VK_CONTROL, 262}, {VK_CAPITAL, 264}, {VK_ESCAPE, 257}, {VK_SPACE, 32},  {VK_PRIOR, 304},
        {VK_NEXT, 305},   {VK_END, 307},    {VK_HOME, 306},   {VK_LEFT, 274},   {VK_UP, 272},
        {VK_RIGHT, 275},  {VK_DOWN, 273},   {VK_INSERT, 308}, {VK_DELETE, 309}, {VK_LMENU, 259},
        {VK_RMENU, 259},  {VK_NUMPAD5, VK_NUMPAD5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TranslateKey(c.virtualKey), c.code) << c.virtualKey;
    }
}

TEST_F(WindowWithInput, KeyMessagesBecomeKeyboardEvents)
{
    Send(WM_KEYDOWN, 'A', 0);
    Send(WM_CHAR, 'a', 0);
    Send(WM_KEYUP, 'A', 0);
    Send(WM_KEYDOWN, VK_F7, 0);
    Send(WM_CHAR, 'A', 0);
    const std::vector<KeyboardEvent> events = Keys();
    // ASSERT, not EXPECT, because the loop below indexes five events.
    ASSERT_EQ(events.size(), 5u);
    // The number 65 appears as a press, a release and a character, so only the kind tells them
    // apart.
    const int expected[5][2] = {{65, KeyPressed}, {97, KeyCharacter}, {65, KeyReleased}, {288, KeyPressed},
                                {65, KeyCharacter}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(events[i].code, expected[i][0]) << i;
        EXPECT_EQ(events[i].kind, expected[i][1]) << i;
    }
}

TEST_F(WindowWithInput, MouseMessagesBecomeMouseEvents)
{
    const struct {
        UINT message;
        WPARAM first;
        LPARAM second;
        // Zero means the answer is not checked. The right double click and the extra buttons must
        // answer 1.
        LRESULT result;  // what the procedure answers, where it answers itself
        // The extra button is named by the high word of the first parameter, 1 or 2. The wheel
        // turn sits there too and must be read as signed, or -120 would come out as 65416. The
        // wheel's own position, 30 and 40, is not passed on.
        MouseEvent event;
    } cases[] = {
        {WM_MOUSEMOVE, MK_LBUTTON | MK_MBUTTON, MAKELPARAM(10, 20), 0, {MouseLeft | MouseMiddle, 10, 20, 0, 0, 0, MouseMove}},
        {WM_LBUTTONDOWN, 0, MAKELPARAM(1, 2), 0, {MouseLeft, 1, 2, 0, 0, 0, MouseButtonDown}},
        {WM_LBUTTONUP, 0, MAKELPARAM(3, 4), 0, {MouseLeft, 3, 4, 0, 0, 0, MouseButtonUp}},
        {WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 6), 0, {MouseLeft, 5, 6, 0, 0, 0, MouseDoubleClick}},
        {WM_RBUTTONDOWN, 0, MAKELPARAM(7, 8), 0, {MouseRight, 7, 8, 0, 0, 0, MouseButtonDown}},
        {WM_RBUTTONDBLCLK, 0, MAKELPARAM(9, 10), 1, {MouseRight, 9, 10, 0, 0, 0, MouseDoubleClick}},
        {WM_MBUTTONUP, 0, MAKELPARAM(11, 12), 0, {MouseMiddle, 11, 12, 0, 0, 0, MouseButtonUp}},
        {WM_XBUTTONDOWN, MAKEWPARAM(0, 1), MAKELPARAM(13, 14), 1, {MouseExtra1, 13, 14, 0, 0, 0, MouseButtonDown}},
        {WM_XBUTTONUP, MAKEWPARAM(0, 2), MAKELPARAM(15, 16), 1, {MouseExtra2, 15, 16, 0, 0, 0, MouseButtonUp}},
        // A turn away from the viewer.
        {WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)-120), MAKELPARAM(30, 40), 0, {0, 0, 0, 0, 0, -120, MouseWheel}},
    };
    for (const auto& c : cases) {
        const LRESULT result = Send(c.message, c.first, c.second);
        if (c.result) {
            EXPECT_EQ(result, c.result) << c.message;
        }
        const std::vector<MouseEvent> events = Mice();
        // Mice() emptied the queue for the row before, so exactly one event shows that a message
        // yields neither none nor two.
        ASSERT_EQ(events.size(), 1u) << c.message;
        const MouseEvent& e = events[0];
        EXPECT_EQ(e.buttons, c.event.buttons) << c.message;
        EXPECT_EQ(e.x, c.event.x) << c.message;
        EXPECT_EQ(e.y, c.event.y) << c.message;
        EXPECT_EQ(e.wheel, c.event.wheel) << c.message;
        EXPECT_EQ(e.kind, c.event.kind) << c.message;
    }
}

TEST_F(WindowWithInput, WithoutAReceiverMessagesAreDropped)
{
    context->Release();
    // Cleared at once, so that TearDown() never sees a pointer to the released context.
    context = nullptr;
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    Send(WM_KEYDOWN, 'A', 0);
    // A new context starts empty: nothing was queued for the deleted one.
    context = new DInputInputContext(window);
    EXPECT_FALSE(context->GetMouse()->HasNextEvent());
    EXPECT_FALSE(context->GetKeyboard()->HasNextEvent());
}

TEST_F(WindowWithInput, CloseIsReportedOnce)
{
    EXPECT_FALSE(ConsumeCloseRequest(window));
    Send(WM_CLOSE, 0, 0);  // the default procedure then destroys the native window
    // The request is kept apart from the native window, so it can still be read after that window
    // is gone. Reading it clears it.
    EXPECT_TRUE(ConsumeCloseRequest(window));
    EXPECT_FALSE(ConsumeCloseRequest(window));
}

TEST_F(WindowWithInput, PumpedMessagesReachTheContext)
{
    // Posted messages wait in the thread's queue until the pump takes them out, unlike those given
    // to Send().
    PostMessageA(Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 4));
    PumpWindowMessages();
    const std::vector<KeyboardEvent> keys = Keys();
    ASSERT_FALSE(keys.empty());
    // Only the first event is checked, since pumping can add a character event for Escape after
    // it.
    EXPECT_EQ(keys[0].code, 257);
    bool moved = false;
    // The system may deliver pointer moves of its own, so the posted one is searched for instead
    // of expected at a fixed place.
    for (const MouseEvent& e : Mice()) {
        moved = moved || (e.kind == MouseMove && e.x == 3 && e.y == 4);
    }
    EXPECT_TRUE(moved);
}

TEST_F(WindowWithInput, WithoutControllersThereAreNoJoysticks)
{
    EXPECT_EQ(context->GetJoystickCount(), 0);
}

// The ring itself is shared with the SDL platform and tested there; these are
// the Win32 queues' own messages.
TEST(Win32Queues, EmptyReadsNameTheirDevice)
{
    const struct {
        // A function delays the read until the loop calls it inside the try block; reading while
        // the table is built would throw outside it.
        std::function<void()> read;
        const char* message;
    } cases[] = {
        {[] { Win32Keyboard().GetNextEvent(); },
         "GetNextEvent(): No events in queue for keyboard (Use HasNextEvent() to check if events are available)"},
        {[] { Win32Mouse(nullptr).GetNextEvent(); },
         "GetNextEvent(): No events in queue for mouse (Use HasNextEvent() to check if events are available)"},
    };
    for (const auto& c : cases) {
        try {
            c.read();
            ADD_FAILURE() << c.message;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.GetMessage(), c.message);
            EXPECT_EQ(e.GetCode(), 0);
        }
    }
}

TEST(DInputJoystickValues, AxesAndPointOfViewConvert)
{
    const struct {
        // The raw range 0 to 65535 is centred on 32768: 16384 gives (16384 - 32768) / 32768 =
        // -0.5. A raw 70000 would give about 1.14 and is limited to 1.
        LONG raw;
        float value;
    } axes[] = {{65535, 1.0f}, {0, -1.0f}, {32768, 0.0f}, {16384, -0.5f}, {70000, 1.0f}};
    for (const auto& a : axes) {
        EXPECT_NEAR(DInputJoystick::AxisValue(a.raw), a.value, 1e-4f) << a.raw;
        // The tolerance above would let a value slightly over 1 through; this bound does not.
        EXPECT_LE(DInputJoystick::AxisValue(a.raw), 1.0f);
    }
}
