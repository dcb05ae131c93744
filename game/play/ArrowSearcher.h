#pragma once
// ArrowSearcher: the arrow above the hole that points at the nearest object still on the
// board once the player has swallowed nothing for a while. It looks for that object at the
// start of a round and after every swallow, turns toward it every late frame, and shows its
// arrow (its first child) only after `minTimeTillArrowSpawn` seconds of a round without a
// swallow.
//
// Main thread only.

#include "engine/core/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

class ArrowSearcher : public engine::Component {
public:
    float minTimeTillArrowSpawn = 6.0f;
    float timeSinceLastObjectCollected = 0.0f;
    int collectLayer = 1 << 8;
    float minVisibleDistance = 1.5f;
    engine::Ref<engine::Transform> target;
    engine::Ref<engine::SceneObject> arrow;

    // The search grows from this radius by this step while it finds nothing, up to the limit.
    static constexpr float kFirstRadius = 1.0f;
    static constexpr float kRadiusStep = 5.0f;
    static constexpr float kRadiusLimit = 1000.0f;

    void OnStart() override;
    void OnFrame() override;
    void OnLateFrame() override;
    // A searcher switched off with the board at the round's end leaves no arrow behind.
    void OnDisabled() override;

    // Targets the nearest collider's object in the first search sphere that holds any
    // collider on `collectLayer`; the target stays when no sphere holds one.
    void FindNearestPiece();
    void OnReset();

    void Fields(engine::FieldVisitor& v) override;
};
