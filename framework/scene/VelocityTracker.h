#pragma once
// VelocityTracker: a plain object (not a component) that measures the linear and angular
// velocity of a transform and smooths both. Its owner calls Update() once per frame.
//
// The first update after construction measures about one unit of forward motion: the
// constructor places the "last" position one unit behind the transform, so a tracker made for
// a still object reports the forward axis divided by the frame time once, and zero after.

#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {
class Transform;
}

class VelocityTracker {
public:
    explicit VelocityTracker(engine::Transform* transform, float smoothingTime = 5.0f);

    engine::Ref<engine::Transform> transform;
    float smoothingTime = 5.0f;
    bool trackWorldSpace = false;  // kept for the scene's settings; the tracker works in world space
    engine::Vector3 lastPosition;
    engine::Vector3 lastForward;
    engine::Vector3 lastUp;
    engine::Vector3 lastRight;
    engine::Vector3 velocityDt;  // units per second
    engine::Vector2 angleDt;     // radians per second: x about the right axis, y about the up axis

    engine::Vector3 smoothedVelocityDt() const { return smoothedVelocityDt_; }
    engine::Vector2 smoothedAngleDt() const { return smoothedAngleDt_; }

    void Update();
    void ResetVelocity();
    void SaveLastTransform();

    // The signed angle of `v` about `axis`, measured from `forward`, in radians: 0 when `v`
    // is `forward`.
    static float AngleOffAroundAxis(engine::Vector3 v, engine::Vector3 forward, engine::Vector3 axis, bool clockwise);

private:
    engine::Vector3 smoothedVelocityDt_;
    engine::Vector2 smoothedAngleDt_;
};
