#include "framework/scene/VelocityTracker.h"

#include <cmath>

#include "engine/loop/Time.h"
#include "engine/math/Mathf.h"
#include "engine/scene/Transform.h"

using engine::Vector2;
using engine::Vector3;

VelocityTracker::VelocityTracker(engine::Transform* t, float smoothing) : transform(t), smoothingTime(smoothing) {
    SaveLastTransform();
    if (t) lastPosition = t->position() - t->forward();
}

void VelocityTracker::Update() {
    engine::Transform* t = transform.Get();
    if (!t) return;
    const float dt = engine::Time::smoothDeltaTime();
    if (dt > 0.0f) {
        velocityDt = (t->position() - lastPosition) / dt;
        angleDt.x = AngleOffAroundAxis(lastUp, t->up(), t->right(), false) / dt;
        angleDt.y = AngleOffAroundAxis(lastForward, t->forward(), t->up(), false) / dt;
    }
    SaveLastTransform();
    // The last measured values are blended in even when no time has passed.
    const float k = engine::Mathf::Clamp(engine::Time::deltaTime() * smoothingTime, 0.0f, 1.0f);
    smoothedVelocityDt_ += (velocityDt - smoothedVelocityDt_) * k;
    smoothedAngleDt_ += (angleDt - smoothedAngleDt_) * k;
}

void VelocityTracker::ResetVelocity() {
    SaveLastTransform();
    velocityDt = Vector3();
    angleDt = Vector2();
    smoothedVelocityDt_ = Vector3();
    smoothedAngleDt_ = Vector2();
}

void VelocityTracker::SaveLastTransform() {
    engine::Transform* t = transform.Get();
    if (!t) return;
    lastPosition = t->position();
    lastForward = t->forward();
    lastUp = t->up();
    lastRight = t->right();
}

float VelocityTracker::AngleOffAroundAxis(Vector3 v, Vector3 forward, Vector3 axis, bool clockwise) {
    const Vector3 right = clockwise ? Vector3::Cross(forward, axis) : Vector3::Cross(axis, forward);
    // The forward reference is right x axis, which is `forward` itself when it lies in the
    // plane: a vector measured against its own forward gives 0. (axis x right would point the
    // other way and give pi for a transform that never turned.)
    const Vector3 forwardOnPlane = Vector3::Cross(right, axis);
    return std::atan2(Vector3::Dot(v, right), Vector3::Dot(v, forwardOnPlane));
}
