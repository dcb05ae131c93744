/*
 * Turns a trigger contact into at most one swallow report: it filters by layer, climbs from the
 * collider to the owning object, switches that off and then raises the event.
 */
#include "game/play/GenericObjectConsumer.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/scene/SceneObject.h"
#include "game/core/GameEvents.h"
#include "game/play/GenericObject.h"

ENGINE_REGISTER(GenericObjectConsumer, engine::Component);

void GenericObjectConsumer::OnTriggerContact(engine::Collider& other) {
    engine::SceneObject* hit = other.sceneObject();
    if (!hit) return;
    // Looked up once, at the first contact, then reused.
    static const int collect = engine::Layers::NameToLayer("Collect");
    if (hit->layer() != collect) return;
    // The collider may sit on a child, while the whole object is what gets swallowed.
    GenericObject* object = hit->GetComponentInParent<GenericObject>(/*includeInactive=*/true);
    if (!object) return;
    engine::SceneObject* block = object->sceneObject();
    if (!block->activeSelf() || block->isDestroying()) return;
    block->SetActive(false);
    GameEvents::EnterConsumeBlock(block);
}
