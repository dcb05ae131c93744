#pragma once
// Screen: the size, density, safe area and orientation of the display the game draws to.
// Headless there is no display, so the host (or a test) sets these; until then the screen is a
// 1080x1920 portrait phone at 440 dpi, the size the interface is laid out for.
//
// The safe area follows the full screen until it is set explicitly; SetResolution keeps an
// explicit safe area only when it still fits inside the new size.

#include <span>

#include "engine/math/Rect.h"
#include "engine/types/Fields.h"

namespace engine {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

std::span<const EnumEntry> EnumNamesOf(ScreenOrientation);

class Screen {
public:
    static constexpr int kDefaultWidth = 1080;
    static constexpr int kDefaultHeight = 1920;
    static constexpr float kDefaultDpi = 440.0f;

    static int width();
    static int height();
    static float dpi();
    // Pixels, origin at the bottom left.
    static Rect safeArea();
    static ScreenOrientation orientation();

    // Sizes below 1 pixel are raised to 1, so every division by the screen size stays finite.
    static void SetResolution(int width, int height);
    // Non-positive or non-finite values are refused (the dpi is kept).
    static void SetDpi(float dpi);
    // Clipped to the screen.
    static void SetSafeArea(Rect area);
    static void SetOrientation(ScreenOrientation orientation);

    // Back to the defaults (tests).
    static void Reset();
};

}  // namespace engine
