#include <gtest/gtest.h>

#include <limits>

#include "engine/render/Screen.h"

namespace engine {
namespace {

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override { Screen::Reset(); }
    void TearDown() override { Screen::Reset(); }
};

TEST_F(ScreenTest, DefaultsAreAPortraitPhone) {
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::height(), 1920);
    EXPECT_FLOAT_EQ(Screen::dpi(), 440.0f);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
    EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 1080, 1920));
}

TEST_F(ScreenTest, TheSafeAreaFollowsTheScreenUntilSetAndStaysInsideIt) {
    Screen::SetResolution(1920, 1080);
    EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 1920, 1080));
    // A notch at the top: the area is clipped to the screen.
    Screen::SetSafeArea(Rect(-10, 0, 1940, 1000));
    EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 1920, 1000));
    Screen::SetResolution(2000, 1200);
    EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 1920, 1000));
    // A screen too small for the set area drops it.
    Screen::SetResolution(800, 600);
    EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 800, 600));
    // Impossible values from a host are refused or raised to something usable.
    Screen::SetResolution(0, -5);
    EXPECT_EQ(Screen::width(), 1);
    EXPECT_EQ(Screen::height(), 1);
    Screen::SetDpi(std::numeric_limits<float>::quiet_NaN());
    Screen::SetDpi(-3.0f);
    EXPECT_FLOAT_EQ(Screen::dpi(), 440.0f);
}

}  // namespace
}  // namespace engine
