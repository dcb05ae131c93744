#pragma once
// MeshOutline: the outline effect drawn around a mesh. Drawing is recorded only: while it is
// enabled it counts the frames it would have drawn its outline in.
// OutlineRemover: a trigger that switches off the outline of whatever touches it.
//
// Main thread only.

#include <cstdint>

#include "engine/math/Color.h"
#include "engine/scene/SceneObject.h"

class MeshOutline : public engine::Component {
public:
    engine::Color outlineColor = engine::Color::white();
    float outlineWidth = 2.0f;
    // Frames in which the outline was drawn.
    std::int64_t framesDrawn = 0;

    void OnLateFrame() override { ++framesDrawn; }
    void Fields(engine::FieldVisitor& v) override;
};

class OutlineRemover : public engine::Component {
public:
    void OnTriggerContact(engine::Collider& other) override;
};
