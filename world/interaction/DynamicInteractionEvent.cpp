/*
 * Registers the event relay as a type and names its settings and callback lists for the field
 * visitor.
 */
#include "world/interaction/DynamicInteractionEvent.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(Tavik::Core::DynamicInteractionEvent, Tavik::Core::DynamicInteractionEntity);

namespace Tavik::Core {

void DynamicInteractionEvent::Fields(engine::FieldVisitor& v) {
    // The base goes first and adds interactionPoint, the zone that OnStart needs to connect
    // anything.
    DynamicInteractionEntity::Fields(v);
    v("exposeEvents", exposeEvents);
    v("onBeginInteractPlayer", onBeginInteractPlayer);
    v("onFinishInteractPlayer", onFinishInteractPlayer);
    v("onBeginInteractSceneObject", onBeginInteractSceneObject);
    v("onFinishInteractSceneObject", onFinishInteractSceneObject);
    v("onBeginInteract", onBeginInteract);
    v("onFinishInteract", onFinishInteract);
}

}  // namespace Tavik::Core
