// DesktopWindow: frames shown as drawn, the mouse as one finger, Escape, closing, resizing.
// Needs a display (./test gives one with Xvfb); skipped without.

#include "engine/window/DesktopWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/render/Screen.h"
#include "tests/support/WindowSupport.h"

namespace engine::testing {
namespace {

// Opens a small real window, feeds it hand-made SDL events and checks what it reports to the
// engine. Mouse and key events go through the window's HandleEvent() and change its state;
// Sample() then turns that state into the input of one frame, so the number of samples between
// events decides which touch phase is seen. Releases, back presses and the close request are read
// from the window itself. Opening or resizing a window also changes the static Screen size, which
// is reset after each test.
class DesktopWindowTest : public ::testing::Test {
protected:
    ~DesktopWindowTest() override { Screen::Reset(); }

    // Handed to the window as its pump would: the desktop's own events (the real pointer
    // entering the new window) stay in SDL's queue and cannot mix in.
    void Push(SDL_Event event) { target->HandleEvent(event); }
    void Mouse(Uint32 type, int x, int y) { Push(MouseEvent(type, x, y)); }
    void Key(Uint32 type, SDL_Keycode key) { Push(KeyEvent(type, key)); }
    static InputFrame Frame(DesktopWindow& window) {
        InputFrame frame;
        window.Sample(frame);
        return frame;
    }

    // Push(), Mouse() and Key() send through this pointer, so a test must set it to its window
    // before using them.
    DesktopWindow* target = nullptr;
};

TEST_F(DesktopWindowTest, ShowsAFrameExactlyAsDrawnAndTheScreenFollowsItsSize) {
    HOLE_OPEN_WINDOW_OR_SKIP(window, 64, 48);
    EXPECT_EQ(Screen::width(), 64);
    EXPECT_EQ(Screen::height(), 48);
    RenderTexture frame(64, 48, 0);
    frame.Create();
    // The red and green values together differ for each pixel, so a flipped, shifted or scaled
    // picture cannot compare equal. The largest values, 63 * 4 = 252 and 47 * 5 = 235, still fit
    // in a byte.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            frame.pixels()[static_cast<std::size_t>(y * 64 + x)] = {static_cast<std::uint8_t>(x * 4),
                                                                     static_cast<std::uint8_t>(y * 5), 77, 255};
    window->Present(frame);
    EXPECT_EQ(window->ReadPixels(), frame.pixels());

    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    // For this event SDL carries the new width in data1 and the new height in data2. The real
    // window keeps its size; Screen follows the numbers in the event.
    resize.window.data1 = 80;
    resize.window.data2 = 120;
    window->HandleEvent(resize);
    EXPECT_EQ(Screen::width(), 80);
    EXPECT_EQ(Screen::height(), 120);
}

TEST_F(DesktopWindowTest, TheMouseIsOneFingerWithRowsCountedFromTheBottom) {
    HOLE_OPEN_WINDOW_OR_SKIP(window, 100, 200);
    target = window.get();
    Mouse(SDL_MOUSEBUTTONDOWN, 10, 150);
    InputFrame f = Frame(*window);
    EXPECT_TRUE(f.pointerHeld[0]);
    // SDL counts rows from the top and the engine from the bottom, and positions are pixel
    // centres: x = 10 + 0.5 and y = 200 - 150 - 0.5 = 49.5.
    EXPECT_EQ(f.pointerPosition, Vector2(10.5f, 49.5f));
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::Began);

    // Sampling again without a new event moves the touch from Began to Stationary.
    f = Frame(*window);
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::Stationary);

    Mouse(SDL_MOUSEMOTION, 30, 140);
    f = Frame(*window);
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::Moved);
    // The row went from 150 up to 140, which is +10 once the axis is flipped.
    EXPECT_EQ(f.touches[0].deltaPosition, Vector2(20.0f, 10.0f));

    Mouse(SDL_MOUSEBUTTONUP, 30, 140);
    f = Frame(*window);
    EXPECT_FALSE(f.pointerHeld[0]);
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::Ended);
    // A release is handed out once, with its position; the second call finds nothing.
    EXPECT_EQ(window->TakeRelease(), Vector2(30.5f, 59.5f));
    EXPECT_EQ(window->TakeRelease(), std::nullopt);

    // A hover moves the pointer without a touch.
    Mouse(SDL_MOUSEMOTION, 50, 100);
    f = Frame(*window);
    EXPECT_TRUE(f.touches.empty());
    EXPECT_FALSE(f.pointerHeld[0]);
}

TEST_F(DesktopWindowTest, AClickBetweenTwoFramesIsStillATap) {
    HOLE_OPEN_WINDOW_OR_SKIP(window, 100, 100);
    target = window.get();
    Mouse(SDL_MOUSEBUTTONDOWN, 20, 20);
    Mouse(SDL_MOUSEBUTTONUP, 20, 20);
    // Both events arrive before the first sample, yet it still reports a held pointer and Began.
    // The release is kept for the next sample, so game code that looks once a frame sees the press
    // and then its end.
    InputFrame f = Frame(*window);
    EXPECT_TRUE(f.pointerHeld[0]);
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::Began);
    f = Frame(*window);
    EXPECT_FALSE(f.pointerHeld[0]);
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::Ended);
}

TEST_F(DesktopWindowTest, EscapeIsTheBackButtonAndClosingAsksToQuit) {
    HOLE_OPEN_WINDOW_OR_SKIP(window, 100, 100);
    target = window.get();
    Key(SDL_KEYDOWN, SDLK_ESCAPE);
    InputFrame f = Frame(*window);
    EXPECT_TRUE(f.keysHeld.test(static_cast<std::size_t>(KeyCode::Escape)));
    // Reading the back press consumes it, though the key is still down; the held state ends with
    // the key-up event.
    EXPECT_TRUE(window->TakeBackPressed());
    EXPECT_FALSE(window->TakeBackPressed());
    Key(SDL_KEYUP, SDLK_ESCAPE);
    EXPECT_FALSE(Frame(*window).keysHeld.test(static_cast<std::size_t>(KeyCode::Escape)));

    EXPECT_FALSE(window->closeRequested());
    // Through SDL's queue this time, as the desktop sends it.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // SDL_PushEvent returns 1 when the event was queued and 0 when a filter dropped it, so
    // anything but 1 would make the check below meaningless.
    ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
    window->PumpEvents();
    EXPECT_TRUE(window->closeRequested());
}

}  // namespace
}  // namespace engine::testing
