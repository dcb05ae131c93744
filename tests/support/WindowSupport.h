#pragma once
// Tests that open a desktop window need a display: ./test starts a virtual X server (Xvfb)
// for them. Where none is there they are skipped with one line that says why.

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/window/DesktopWindow.h"

namespace engine::testing {

// A window of this size, or null with the reason in `why`.
inline std::unique_ptr<DesktopWindow> OpenTestWindow(int width, int height, std::string& why) {
    auto opened = DesktopWindow::Open("hole test", width, height);
    if (!opened) {
        why = opened.error();
        return nullptr;
    }
    return std::move(opened).value();
}

// A left-button mouse event (a press, release or held motion) at a window pixel, rows from
// the top, and a key event: what the desktop would send.
inline SDL_Event MouseEvent(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

inline SDL_Event KeyEvent(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    return e;
}

}  // namespace engine::testing

// Opens `var` as a width x height window, or skips the test where no display can be opened.
#define HOLE_OPEN_WINDOW_OR_SKIP(var, width, height)                                               \
    std::string var##Why;                                                                          \
    auto var = ::engine::testing::OpenTestWindow(width, height, var##Why);                         \
    if (!var) GTEST_SKIP() << "no display for a window test (" << var##Why << "); ./test runs these under Xvfb"
