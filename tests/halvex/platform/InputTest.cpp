/*
 * Hand-made SDL events go in at one end and the queued keyboard and mouse events are compared at
 * the other. The window tests share a fixture that opens a window, registers an input context for
 * it and empties the queues. A test then pushes events carrying that window's id, calls
 * PumpWindowMessages() to deliver them, and drains the queues to see what arrived. The remaining
 * tests need no fixture: they call the conversions and the queues directly, or check that a window
 * is refused.
 */
#include "halvex/platform/SDLInputContext.h"
#include "halvex/platform/SDLWindow.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/Ref.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace Halvex;
using namespace Halvex::Input;

TEST(EventRing, KeepsUpWhenDrainedAndRefusesEmptyReads)
{
    // GetNextEvent() on an empty queue throws instead of returning a default event. ADD_FAILURE()
    // is reached only if nothing was thrown.
    std::unique_ptr<SDLKeyboard> keyboard(new SDLKeyboard);
    try {
        keyboard->GetNextEvent();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.GetMessage(),
                     "GetNextEvent(): No events in queue for keyboard (Use HasNextEvent() to check if events are available)");
        EXPECT_EQ(e.GetCode(), 0);
    }
    // The queue never holds more than one event here, yet 70000 rounds take its positions far
    // round the ring, past what 16 bits can count (65536). The code i % 512 differs between
    // neighbours, so reading a stale slot shows up.
    for (int i = 0; i < 70000; ++i) {
        keyboard->Append(KeyboardEvent{i % 512, KeyPressed});
        ASSERT_TRUE(keyboard->HasNextEvent()) << i;
        ASSERT_EQ(keyboard->GetNextEvent().code, i % 512);
    }
    EXPECT_FALSE(keyboard->HasNextEvent());

    // No window is needed, because only the empty read is tried.
    std::unique_ptr<SDLMouse> mouse(new SDLMouse(nullptr));
    try {
        mouse->GetNextEvent();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.GetMessage(),
                     "GetNextEvent(): No events in queue for mouse (Use HasNextEvent() to check if events are available)");
    }
}

TEST(Keys, CodesFollowTheTable)
{
    // Letters come out as upper-case ASCII, so SDLK_a (97) gives 65. The function keys are not one
    // run: F1 to F6 are 276 to 281, but F7 jumps to 288, so an offset from F1 would be wrong.
    const struct {
        int keycode;
        int scancode;
        int code;
    } cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 65},           {SDLK_z, SDL_SCANCODE_Z, 90},
        {SDLK_7, SDL_SCANCODE_7, '7'},          {SDLK_F6, SDL_SCANCODE_F6, 281},
        {SDLK_F7, SDL_SCANCODE_F7, 288},        {SDLK_F1, SDL_SCANCODE_F1, 276},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 257}, {SDLK_RETURN, SDL_SCANCODE_RETURN, 10},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 310}, {SDLK_LEFT, SDL_SCANCODE_LEFT, 274},
        {SDLK_UP, SDL_SCANCODE_UP, 272},        {SDLK_RALT, SDL_SCANCODE_RALT, 259},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 260}, {SDLK_LCTRL, SDL_SCANCODE_LCTRL, 262},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, 309}, {SDLK_KP_5, SDL_SCANCODE_KP_5, 101},
        // An AZERTY layout: the key in the Q position types 'a'.
        {SDLK_a, SDL_SCANCODE_Q, 65},
    };
    for (auto c : cases) {
        EXPECT_EQ(TranslateKey(c.keycode, c.scancode), c.code) << SDL_GetKeyName(c.keycode);
        // Codes stay below keyCodeCount, so an array of that many entries can be indexed by them.
        EXPECT_LT(TranslateKey(c.keycode, c.scancode), keyCodeCount);
    }
}

TEST(Joystick, AxisAndPointOfViewScaling)
{
    // Both signs are divided by 32768, so the negative end reaches exactly -1 while the positive
    // end stops just short of 1.
    EXPECT_FLOAT_EQ(SDLJoystick::AxisValue(32767), 32767.0f / 32768.0f);
    EXPECT_FLOAT_EQ(SDLJoystick::AxisValue(-32768), -1.0f);
    EXPECT_FLOAT_EQ(SDLJoystick::AxisValue(0), 0.0f);
    // Directions are hundredths of a degree clockwise from up: right is 90 degrees, 9000, and
    // left-up is 315 degrees, 31500. Centred is no direction and gives the largest unsigned 32-bit
    // value, as a float.
    EXPECT_EQ(SDLJoystick::PointOfView(SDL_HAT_RIGHT), 9000.0f);
    EXPECT_EQ(SDLJoystick::PointOfView(SDL_HAT_LEFTUP), 31500.0f);
    EXPECT_EQ(SDLJoystick::PointOfView(SDL_HAT_CENTERED), 4294967295.0f);
}

namespace {

// A real window on the X display with its input context.
class WindowTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes googletest skip the test body, so no test runs on a null window.
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X display: run it under xvfb-run";
        window.Reset(new SDLWindow(320, 240, "input test", true));
        context.Reset(new SDLInputContext(window.Get()));
        PumpWindowMessages();  // what the window system said on creation
        Drain();
    }

    void Push(SDL_Event e)
    {
        // SDL returns 1 only when the event was really queued; 0 means an event filter dropped it.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    SDL_Event Key(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode)
    {
        SDL_Event e = {};
        e.type = type;
        e.key.windowID = window->GetId();
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = scancode;
        return e;
    }

    // Keyboard events come first as {code, kind}, then mouse events as {buttons, x, y, wheel,
    // kind}. Order is kept within a device but lost between the two.
    std::vector<std::vector<int>> Drain()
    {
        std::vector<std::vector<int>> events;
        while (context->GetKeyboard()->HasNextEvent()) {
            KeyboardEvent k = context->GetKeyboard()->GetNextEvent();
            events.push_back({k.code, k.kind});
        }
        while (context->GetMouse()->HasNextEvent()) {
            MouseEvent m = context->GetMouse()->GetNextEvent();
            events.push_back({m.buttons, m.x, m.y, m.wheel, m.kind});
        }
        return events;
    }

    // Members are destroyed in reverse order, so the context lets go before the window does.
    Halvex::Ref<SDLWindow> window;
    Halvex::Ref<SDLInputContext> context;
};

} // namespace

TEST_F(WindowTest, KeyboardEventsAndCharacters)
{
    EXPECT_EQ(window->GetWidth(), 320);
    EXPECT_EQ(context->GetJoystickCount(), 0);
    Push(Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A));
    SDL_Event text = {};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = window->GetId();
    std::strcpy(text.text.text, "a\xC3\xA9");  // 'a' and U+00E9
    Push(text);
    Push(Key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A));
    Push(Key(SDL_KEYDOWN, SDLK_F7, SDL_SCANCODE_F7));
    Push(Key(SDL_KEYDOWN, SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP));  // no code: dropped
    PumpWindowMessages();
    // Kinds are 0 pressed, 1 released, 2 character. The three text bytes make two characters: C3
    // A9 decodes to 0xE9, which is 233.
    EXPECT_EQ(Drain(), (std::vector<std::vector<int>>{{65, 0}, {97, 2}, {233, 2}, {65, 1}, {288, 0}}));
}

TEST_F(WindowTest, MouseEventsAndTheWheel)
{
    SDL_Event move = {};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = window->GetId();
    move.motion.x = 10;
    move.motion.y = 20;
    move.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_RMASK;
    Push(move);
    SDL_Event button = {};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.windowID = window->GetId();
    button.button.button = SDL_BUTTON_X2;
    button.button.clicks = 1;
    button.button.x = 5;
    button.button.y = 6;
    Push(button);
    button.button.clicks = 2;
    button.button.button = SDL_BUTTON_MIDDLE;
    Push(button);
    // The button and the click count of 2 are left over from the press, yet a release is reported
    // as a plain release, kind 2.
    button.type = SDL_MOUSEBUTTONUP;
    Push(button);
    SDL_Event wheel = {};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = window->GetId();
    wheel.wheel.y = 1;  // away from the user
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    Push(wheel);
    PumpWindowMessages();
    // SDL's masks are renumbered: left 1, right 2, middle 4, second extra button 16, so left with
    // right is 3. Two clicks turn a press into kind 3. One wheel step away from the user becomes
    // -120, with the sign reversed.
    EXPECT_EQ(Drain(), (std::vector<std::vector<int>>{
                           {3, 10, 20, 0, 0}, {16, 5, 6, 0, 1}, {4, 5, 6, 0, 3}, {4, 5, 6, 0, 2}, {0, 0, 0, -120, 4}}));
}

TEST_F(WindowTest, CloseRequestsAreConsumedOnce)
{
    EXPECT_FALSE(ConsumeCloseRequest(window.Get()));
    SDL_Event close = {};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = window->GetId();
    Push(close);
    PumpWindowMessages();
    EXPECT_TRUE(ConsumeCloseRequest(window.Get()));
    EXPECT_FALSE(ConsumeCloseRequest(window.Get()));
    // SDL_QUIT names no window, yet it must count as a close request for this one.
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    Push(quit);
    PumpWindowMessages();
    EXPECT_TRUE(ConsumeCloseRequest(window.Get()));
}

TEST_F(WindowTest, EventsForAWindowWithoutAContextAreDropped)
{
    context.Reset();
    SDL_Event move = {};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = window->GetId();
    Push(move);
    Push(Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A));
    // This pump has to run while no context exists, since that is when the two events get dropped.
    PumpWindowMessages();
    // A context made afterwards must not receive what came while there was none.
    context.Reset(new SDLInputContext(window.Get()));
    PumpWindowMessages();
    EXPECT_TRUE(Drain().empty());
    // A fresh key proves the new context does receive, so the empty result above was not mere
    // deafness.
    Push(Key(SDL_KEYDOWN, SDLK_b, SDL_SCANCODE_B));
    PumpWindowMessages();
    EXPECT_EQ(Drain(), (std::vector<std::vector<int>>{{66, 0}}));
}

// SDL falls back to its offscreen driver when it reaches no display (an X
// server that dropped the connection): a window there is never seen and its
// context has no GLX, so it is refused, not made.
TEST(SDLWindowDisplay, NoWindowOnSDLsOffscreenDriver)
{
    ASSERT_EQ(setenv("SDL_VIDEODRIVER", "offscreen", 1), 0);
    // Stays empty if the constructor does not throw, and then the comparison below fails.
    std::string message;
    try {
        Halvex::Ref<SDLWindow> w(new SDLWindow(64, 64, "offscreen", false));
    } catch (const Halvex::Exception& e) {
        message = e.GetMessage();
    }
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(message, "Unable to start the video subsystem: no display could be opened (SDL has only its offscreen "
                       "driver; is DISPLAY or WAYLAND_DISPLAY set?)");
}
