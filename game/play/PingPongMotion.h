#pragma once
// Two looping motions for decoration: PingPongRotation swings an object about its up axis
// between 0 and `len` degrees at `speed` degrees a second; PingPongScale grows an object from
// `minScale` to `maxScale` in `duration` seconds and shrinks it back in as many.
//
// Main thread only.


#include "engine/scene/SceneObject.h"

class PingPongRotation : public engine::Component {
public:
    float len = 0.0f;
    float speed = 50.0f;

    void OnFrame() override;
    void Fields(engine::FieldVisitor& v) override;
};

class PingPongScale : public engine::Component {
public:
    float duration = 2.0f;
    float minScale = 1.0f;
    float maxScale = 10.0f;
    float timer = 0.0f;

    void OnStart() override;
    void OnFrame() override;
    void Fields(engine::FieldVisitor& v) override;
};
