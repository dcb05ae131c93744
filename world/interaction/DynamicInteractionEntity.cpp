/*
 * Connects an entity to the zone named by interactionPoint when it starts. The six begin and
 * finish events of the zone are bound to the entity's virtual handlers, so an override in a
 * subclass is what runs.
 */
#include "world/interaction/DynamicInteractionEntity.h"

#include "engine/log/Debug.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(Tavik::Core::DynamicInteractionEntity, Tavik::Core::Entity);

namespace Tavik::Core {

void DynamicInteractionEntity::Fields(engine::FieldVisitor& v) {
    Entity::Fields(v);
    v("interactionPoint", interactionPoint);
}

void DynamicInteractionEntity::OnStart() {
    Entity::OnStart();
    BaseInteraction* zone = interactionPoint.Get();
    if (!zone) {
        // Without a zone the entity lives on, but none of its handlers is ever connected here.
        engine::Debug::LogError("'" + sceneObject()->name + "' does not have a playerInteraction set!");
        return;
    }
    // The lambda holds a raw `this`, so the owner argument is what ends the callback with the
    // entity. The returned tokens are not kept.
    zone->SubscribeOnCharacterBeginInteract([this](GameCharacter* player) { OnPlayerBeginInteract(player); }, this);
    zone->SubscribeOnCharacterFinishInteract([this](GameCharacter* player) { OnPlayerFinishInteract(player); }, this);
    zone->SubscribeOnSceneObjectBeginInteract([this](engine::SceneObject* o) { OnSceneObjectBeginInteract(o); }, this);
    zone->SubscribeOnSceneObjectFinishInteract([this](engine::SceneObject* o) { OnSceneObjectFinishInteract(o); },
                                               this);
    zone->SubscribeOnBeginInteract([this] { OnBeginInteract(); }, this);
    zone->SubscribeOnFinishInteract([this] { OnFinishInteract(); }, this);
}

}  // namespace Tavik::Core
