/*
 * Turns elapsed time into a pose each frame: the rotation reads the global clock, while the scale
 * sums its own timer.
 */
#include "game/play/PingPongMotion.h"

#include "engine/loop/Time.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"

ENGINE_REGISTER(PingPongRotation, engine::Component);
ENGINE_REGISTER(PingPongScale, engine::Component);

void PingPongRotation::OnFrame() {
    // With len 90 and speed 50, 3 seconds give 150, which folds back to 30 degrees.
    const float angle = engine::Mathf::PingPong(engine::Time::time() * speed, len);
    transform()->SetLocalRotation(engine::Quaternion::Euler(0.0f, angle, 0.0f));
}

void PingPongRotation::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("len", len);
    v("speed", speed);
}

void PingPongScale::OnStart() { timer = 0.0f; }

void PingPongScale::OnFrame() {
    timer += engine::Time::deltaTime();
    // With the default fields, 3 seconds give t = 0.5 and a scale of 5.5.
    const float t = engine::Mathf::Clamp01(engine::Mathf::PingPong(timer / duration, 1.0f));
    const float s = engine::Mathf::Lerp(minScale, maxScale, t);
    transform()->SetLocalScale(engine::Vector3(s, s, s));
}

void PingPongScale::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("duration", duration);
    v("minScale", minScale);
    v("maxScale", maxScale);
}
