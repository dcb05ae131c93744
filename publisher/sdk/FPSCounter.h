#pragma once
// FPSCounter: the frames-per-second counter the tester overlay shows. The average follows the
// unscaled frame time (exponential smoothing); the number shown is refreshed from it once the
// scaled time since the last refresh reaches the refresh period, so a paused game freezes the
// number while the average keeps moving. A frame whose unscaled time is not positive changes
// nothing: its rate would be infinite.
//
// A component on the scene object "fpsCounter" that LBSDK.ShowFPSCounter makes.

#include "engine/scene/Component.h"

namespace Vandrel::Lumbra {

class FPSCounter : public engine::Component {
public:
    int fps = 0;
    float _expSmoothingFactor = 0.9f;
    float _refreshFrequency = 0.4f;
    float _timeSinceUpdate = 0.0f;
    float _averageFps = 1.0f;
    // Screen fractions of the counter's top-left corner.
    float x = 0.0f;
    float y = 0.0f;

    void SetPosition(float newX, float newY) {
        x = newX;
        y = newY;
    }

    // One frame's update from its unscaled and scaled frame times (OnFrame passes the clock's).
    void Update(float unscaledDeltaTime, float deltaTime);

    void OnFrame() override;
    void OnDrawOverlay() override;
};

}  // namespace Vandrel::Lumbra
