#pragma once
// Tests that open a desktop window need a display: ./test starts a virtual X server (Xvfb)
// for them. Where none is there they are skipped with one line that says why.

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

}  // namespace engine::testing

// Opens `var` as a width x height window, or skips the test where no display can be opened.
#define HOLE_OPEN_WINDOW_OR_SKIP(var, width, height)                                               \
    std::string var##Why;                                                                          \
    auto var = ::engine::testing::OpenTestWindow(width, height, var##Why);                         \
    if (!var) GTEST_SKIP() << "no display for a window test (" << var##Why << "); ./test runs these under Xvfb"
