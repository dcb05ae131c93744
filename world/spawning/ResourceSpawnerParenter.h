#pragma once
// ResourceSpawnerParenter: holds each new unit of the resource spawner on its object at a
// point and releases it later (at a fixed real time, at the end of an animation, or never),
// optionally making it collectible and telling the scene. ResourceSpawnerDeparentStacker,
// bound to that release event in the scene, stacks released units along a direction.
//
// A release runs at most once per unit: it skips a unit that was collected, destroyed or
// already released. The delayed and animation-bound releases hold weak handles only.

#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "framework/animation/GenericAnimation.h"
#include "framework/scene/SceneEvent.h"
#include "world/spawning/BaseResourceSpawner.h"

namespace Tavik::Core {

class ResourceSpawnerParenter : public engine::Component {
public:
    enum class DeparentTiming : std::int32_t {
        DO_NOT_DEPARENT = 0,
        DEPARENT_AT_FIXED_TIME = 1,
        DEPARENT_AT_ANIMATION_FINISHED = 2
    };
    using DeparentEvent = SceneEvent<BaseResourceSpawner*, Pickup*>;

    engine::Ref<engine::Transform> point;
    bool makeNonCollectibleOnParent = true;
    DeparentTiming deparentTiming = DeparentTiming::DO_NOT_DEPARENT;
    bool makeCollectibleOnDeparent = true;
    float deparentTime = 1.0f;
    engine::Ref<GenericAnimation> deparentAnimation;
    DeparentEvent deparentFinishedEvent;
    engine::Ref<BaseResourceSpawner> spawner;
    engine::Ref<engine::Transform> collectibleTransform;

    void Fields(engine::FieldVisitor& v) override;
    // Finds the spawner on this object and holds each unit it produces.
    void OnCreate() override;

    virtual void SetSpawnLocation(Pickup* unit);
    // Detaches the unit keeping its world placement, raises the event, and makes it
    // collectible when asked; skipped for a unit collected, destroyed or released before.
    virtual void Deparent(Pickup* unit);

private:
    std::vector<engine::Ref<Pickup>> released_;
};

class ResourceSpawnerDeparentStacker : public engine::Component {
public:
    engine::Vector3 stackDirection{0, 1, 0};
    bool makeCollectibleOnStack = true;

    void Fields(engine::FieldVisitor& v) override;
    // Moves the unit by stackDirection x (the spawner's units - 1); collectible when asked.
    void Stack(BaseResourceSpawner* spawner, Pickup* unit);
};

std::span<const engine::EnumEntry> EnumNamesOf(ResourceSpawnerParenter::DeparentTiming);

}  // namespace Tavik::Core
