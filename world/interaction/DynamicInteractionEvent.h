/*
 * Turns the interaction handlers into events that can be bound in scene data, so an interaction
 * can be wired up without a new subclass. The subscriptions made in the base OnStart reach the
 * overrides here, and each override invokes its own list within the same call.
 */
#pragma once
// DynamicInteractionEvent: relays each of the six interaction handlers to a callback list set
// up in the scene, with the handler's argument.

#include <cstdint>
#include <span>

#include "engine/types/Fields.h"
#include "framework/scene/SceneEvent.h"
#include "world/characters/GameCharacter.h"
#include "world/interaction/DynamicInteractionEntity.h"

namespace Tavik::Core {

class DynamicInteractionEvent : public DynamicInteractionEntity {
public:
    enum class EventType : std::int32_t { GENERIC = 0, SCENEOBJECT = 1, PLAYER = 2 };
    using PlayerEvent = SceneEvent<GameCharacter*>;
    using SceneObjectEvent = SceneEvent<engine::SceneObject*>;

    // A scene setting; nothing reads it.
    EventType exposeEvents = EventType::GENERIC;
    PlayerEvent onBeginInteractPlayer;
    PlayerEvent onFinishInteractPlayer;
    SceneObjectEvent onBeginInteractSceneObject;
    SceneObjectEvent onFinishInteractSceneObject;
    SceneEvent<> onBeginInteract;
    SceneEvent<> onFinishInteract;

    void Fields(engine::FieldVisitor& v) override;

    // A subclass that overrides one of these handlers must call this version, or the matching list
    // stays silent.
    void OnPlayerBeginInteract(GameCharacter* player) override { onBeginInteractPlayer.Invoke(player); }
    void OnPlayerFinishInteract(GameCharacter* player) override { onFinishInteractPlayer.Invoke(player); }
    void OnSceneObjectBeginInteract(engine::SceneObject* object) override { onBeginInteractSceneObject.Invoke(object); }
    void OnSceneObjectFinishInteract(engine::SceneObject* object) override {
        onFinishInteractSceneObject.Invoke(object);
    }
    void OnBeginInteract() override { onBeginInteract.Invoke(); }
    void OnFinishInteract() override { onFinishInteract.Invoke(); }
};

// The argument only picks the overload. The numbers must match EventType, and the array is static
// so that the returned span stays valid.
inline std::span<const engine::EnumEntry> EnumNamesOf(DynamicInteractionEvent::EventType) {
    static constexpr engine::EnumEntry names[] = {{"GENERIC", 0}, {"SCENEOBJECT", 1}, {"PLAYER", 2}};
    return names;
}

}  // namespace Tavik::Core
