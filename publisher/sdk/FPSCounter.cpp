/*
 * Turns the clock's frame times into a smoothed rate and draws it on the overlay. Update moves the
 * average on frames with a usable time and copies it to the displayed number less often; drawing
 * only reads that number.
 */
#include "publisher/sdk/FPSCounter.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/loop/Time.h"
#include "engine/render/Screen.h"
#include "engine/types/Types.h"
#include "engine/ui/OverlayGui.h"

ENGINE_REGISTER(Vandrel::Lumbra::FPSCounter, engine::Component);

namespace Vandrel::Lumbra {

void FPSCounter::Update(float unscaledDeltaTime, float deltaTime) {
    if (!(unscaledDeltaTime > 0.0f)) return;
    // At the default factor 0.9, a first frame of 0.02 s gives 0.9 * 1 + 0.1 / 0.02 = 5.9, so the
    // average climbs toward 50 over many frames.
    const float average = _expSmoothingFactor * _averageFps + (1.0f - _expSmoothingFactor) / unscaledDeltaTime;
    // A frame time so short that the rate overflows is as unusable as a zero one.
    if (!std::isfinite(average)) return;
    _averageFps = average;
    if (_timeSinceUpdate < _refreshFrequency) {
        _timeSinceUpdate += deltaTime;
    } else {
        // The default rounding mode rounds halves to even.
        const float rounded = std::nearbyint(_averageFps);
        // Casting a float beyond the int range is undefined, so such a rate is capped before the
        // cast.
        fps = rounded >= static_cast<float>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                             : static_cast<int>(rounded);
        _timeSinceUpdate = 0.0f;
    }
}

void FPSCounter::OnFrame() { Update(engine::Time::unscaledDeltaTime(), engine::Time::deltaTime()); }

void FPSCounter::OnDrawOverlay() {
    const float width = static_cast<float>(engine::Screen::width());
    const float height = static_cast<float>(engine::Screen::height());
    engine::OverlayGui::Button(engine::Rect(x * width, y * height, 0.2f * width, 0.1f * height), std::to_string(fps));
}

}  // namespace Vandrel::Lumbra
