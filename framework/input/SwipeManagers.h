#pragma once
// DeltaSwipeManager and SimpleSwipeManager: turn presses of the primary pointer button into
// swipe reports along one screen axis. Presses that begin on the interface are ignored.
//
// The distance d is the pointer's movement since the press along the measured axis divided by
// the screen's width (HORIZONTAL) or height (VERTICAL), so a swipe across the whole screen is
// 1 whatever its resolution.
//   DeltaSwipeManager   reports every frame of a press: d / swipeThreshhold clamped to
//                       [-1, 1]; once |d| passes the threshold the swipe ends after reporting
//                       the full value.
//   SimpleSwipeManager  reports once per press, when |d| passes the threshold, with d itself.
// Releasing ends a press without a report. Every press that begins off the interface restarts
// the tracking.

#include <span>

#include "engine/core/Event.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

enum class Swipe { VERTICAL = 0, HORIZONTAL = 1 };
std::span<const engine::EnumEntry> EnumNamesOf(Swipe);

// The shared fields and the press tracking of both swipe components.
class BaseSwipeManager : public engine::Component {
public:
    engine::Event<float> onSwipe;
    Swipe swipeType = Swipe::HORIZONTAL;
    float swipeThreshhold = 0.05f;  // a fraction of the screen size
    bool mouseDown = false;
    engine::Vector3 mouseDownPos;

    void Fields(engine::FieldVisitor& v) override;

protected:
    // Starts tracking a press that began this frame off the interface.
    void TrackPress();
    // The signed movement since the press along the measured axis, as a fraction of the
    // screen size on that axis.
    float SwipeDistance() const;
};

class DeltaSwipeManager : public BaseSwipeManager {
public:
    bool isSwiping() const { return mouseDown; }
    void OnFrame() override;
};

class SimpleSwipeManager : public BaseSwipeManager {
public:
    void OnFrame() override;
};
