/*
 * Keeps one process-wide description of the screen in a function-local static, which the getters
 * read and the setters change. Bad input is corrected or ignored on the way in, so the getters
 * need no checks of their own. The safe area depends on the resolution: it is clipped to the size
 * current when it is set, and a later resize may discard it, so the resolution should be set
 * first.
 */
#include "engine/render/Screen.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace engine {

std::span<const EnumEntry> EnumNamesOf(ScreenOrientation) {
    static constexpr EnumEntry names[] = {{"Portrait", 0},
                                          {"PortraitUpsideDown", 1},
                                          {"LandscapeLeft", 2},
                                          {"LandscapeRight", 3},
                                          {"AutoRotation", 4}};
    return names;
}

namespace {

struct ScreenState {
    int width = Screen::kDefaultWidth;
    int height = Screen::kDefaultHeight;
    float dpi = Screen::kDefaultDpi;
    // Empty means the whole screen, which then follows each change of resolution.
    std::optional<Rect> safeArea;
    ScreenOrientation orientation = ScreenOrientation::Portrait;
};

ScreenState& State() {
    static ScreenState state;
    return state;
}

Rect ClipToScreen(Rect area) {
    const ScreenState& s = State();
    float xMin = std::clamp(area.xMin(), 0.0f, static_cast<float>(s.width));
    float yMin = std::clamp(area.yMin(), 0.0f, static_cast<float>(s.height));
    // Clamping from xMin upwards keeps the width from going negative. On a screen 1000 wide, an
    // area from 1200 to 1300 becomes 1000 to 1000, with zero width.
    float xMax = std::clamp(area.xMax(), xMin, static_cast<float>(s.width));
    float yMax = std::clamp(area.yMax(), yMin, static_cast<float>(s.height));
    return Rect::MinMaxRect(xMin, yMin, xMax, yMax);
}

bool IsFinite(Rect r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

}  // namespace

int Screen::width() { return State().width; }
int Screen::height() { return State().height; }
float Screen::dpi() { return State().dpi; }

Rect Screen::safeArea() {
    const ScreenState& s = State();
    if (s.safeArea) return *s.safeArea;
    return {0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.height)};
}

ScreenOrientation Screen::orientation() { return State().orientation; }

void Screen::SetResolution(int width, int height) {
    ScreenState& s = State();
    // At least 1 each way, so dividing by either side is never a division by zero.
    s.width = std::max(1, width);
    s.height = std::max(1, height);
    if (s.safeArea) {
        Rect a = *s.safeArea;
        // An area that no longer fits is dropped, not clipped: one reaching y = 1900 on a 1000 x
        // 2000 screen is reset when the screen becomes 2000 x 1000.
        if (a.xMax() > static_cast<float>(s.width) || a.yMax() > static_cast<float>(s.height)) s.safeArea.reset();
    }
}

void Screen::SetDpi(float dpi) {
    // Zero, negative, infinite or NaN values leave the previous dpi in place.
    if (std::isfinite(dpi) && dpi > 0.0f) State().dpi = dpi;
}

void Screen::SetSafeArea(Rect area) {
    // Must come before the clipping, because NaN passes through std::clamp unchanged.
    if (!IsFinite(area)) return;
    State().safeArea = ClipToScreen(area);
}

void Screen::SetOrientation(ScreenOrientation orientation) { State().orientation = orientation; }

// Also forgets the safe area, so the full default screen is reported again.
void Screen::Reset() { State() = ScreenState{}; }

}  // namespace engine
