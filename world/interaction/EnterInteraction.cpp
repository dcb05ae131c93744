/*
 * Tracks which colliders are inside a trigger volume and turns their contacts and leaves into one
 * begin and one finish per visiting object. A contact registers the collider under its owner,
 * lists the owner's object as in the area, and then begins the interaction if the zone is on and
 * past its first frames. A leave or a refresh takes colliders out, and an owner with none left
 * finishes and exits. Listeners run in the middle of these steps and may change the lists, so the
 * code works on copies and weak references around each raise.
 */
#include "world/interaction/EnterInteraction.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/physics/RigidBody.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/animation/GameSettings.h"
#include "world/characters/CharacterRagdoll.h"
#include "world/characters/GameCharacter.h"

ENGINE_REGISTER(Tavik::Core::EnterInteraction, Tavik::Core::BaseInteraction);

namespace Tavik::Core {

EnterInteraction* EnterInteraction::Create(engine::Vector3 position, float radius,
                                           CharacterInteraction onPlayerBeginInteract,
                                           CharacterInteraction onPlayerFinishInteract) {
    engine::SceneObject* object = engine::SceneObject::Create("EnterInteraction");
    // Without settings the object keeps the layer it was created with.
    if (GameSettings* settings = GameSettings::instance()) object->SetLayer(settings->layerWorld);
    object->transform()->SetPosition(position);
    auto* zone = object->AddComponent<EnterInteraction>();
    auto* sphere = object->AddComponent<engine::SphereCollider>();
    auto* body = object->AddComponent<engine::RigidBody>();
    // An empty std::function throws when called, so it is not added. No owner is passed here, so
    // whatever the callback captures must stay valid as long as the zone can raise the event.
    if (onPlayerBeginInteract) zone->onCharacterBeginInteract.Add(std::move(onPlayerBeginInteract));
    if (onPlayerFinishInteract) zone->onCharacterFinishInteract.Add(std::move(onPlayerFinishInteract));
    sphere->SetIsTrigger(true);
    sphere->SetRadius(radius);
    body->SetIsKinematic(true);
    return zone;
}

// Switching off leaves the area list alone, so objects still inside can begin when the zone is
// switched on again, without a new contact.
void EnterInteraction::SetInteractible(bool interactible) {
    BaseInteraction::SetInteractible(interactible);
    if (!interactible) return;
    std::erase_if(objectsInArea, [this](const auto& object) { return !CanInteract(object.Get()); });
    // A copy, because a listener of the begin event can change objectsInArea, for example through
    // CancelInteractionCompletely, and that would break the loop.
    const std::vector<engine::Ref<engine::SceneObject>> area = objectsInArea;
    for (const auto& object : area) {
        if (object && !IsInteracting(object.Get())) RaiseBeginInteraction(object.Get());
    }
}

void EnterInteraction::OnFrame() {
    RefreshInteractingObjects();
    // The first call takes frames from 0 to 1, the second from 1 to 2, and the third is the first
    // to reach the replay below.
    if (frames < 2) {
        ++frames;
        return;
    }
    if (delayedCalls.empty()) return;
    // The list is emptied before the replay, since OnTriggerContact refreshes the zone and that
    // erases from delayedCalls. Each replayed contact looks up its owner again and passes through
    // all the checks.
    const std::vector<DelayedCall> calls = std::exchange(delayedCalls, {});
    for (const DelayedCall& call : calls) {
        engine::Collider* other = call.other.Get();
        if (other && other->IsLive()) OnTriggerContact(*other);
    }
}

void EnterInteraction::OnTriggerContact(engine::Collider& collider) {
    RefreshInteractingObjects();
    // Beginning an interaction runs listeners that may destroy the collider, so a weak reference
    // is tested before each further component type.
    engine::Ref<engine::Collider> held(&collider);
    for (const AllowedComponent& allowed : allowedComponents()) {
        if (!held) return;
        engine::Component* owner = allowed.findInParent(collider.sceneObject());
        if (owner && !CountsFor(owner, collider)) continue;
        // Registering and entering the area come before the interactible check, so an object that
        // walks in while the zone is off is already known when SetInteractible turns it on.
        RegisterCollider(owner, &collider);
        engine::SceneObject* object = owner ? owner->sceneObject() : nullptr;
        if (showDebugMessages && owner) DebugLog(collider.sceneObject()->name + " entered the trigger");
        if (object && !IsInArea(object) && CanInteract(object)) OnObjectEnterArea(object);
        if (!GetInteractible()) {
            DebugLog("not interactible - aborting interaction begin");
            return;
        }
        if (!object) continue;
        // A further collider of the same object is only registered. With two colliders A and B, A
        // begins the interaction and B adds nothing; when A leaves, B still holds it, and when B
        // leaves it finishes.
        if (IsInteracting(object)) continue;
        // CanInteract is asked first, so a refused object is never put in the delay queue.
        if (!CanInteract(object) || RequiresDelay(owner, &collider)) return;
        RaiseBeginInteraction(object);
    }
}

void EnterInteraction::OnTriggerLeave(engine::Collider& collider) {
    RefreshInteractingObjects();
    for (const AllowedComponent& allowed : allowedComponents()) {
        engine::Component* owner = allowed.findInParent(collider.sceneObject());
        // This must come before the HasAnyCollidersInArea tests, which would otherwise still count
        // the collider that is leaving.
        UnregisterCollider(owner, &collider);
        if (!owner) continue;
        engine::Ref<engine::SceneObject> object(owner->sceneObject());
        if (showDebugMessages) {
            DebugLog(collider.sceneObject()->name + " exited the trigger (interacting players contains us = " +
                     (IsInteracting(object.Get()) ? "True" : "False") + ")");
        }
        // Finish comes before the area exit. The listeners may destroy the object, which is why
        // the next line tests the weak reference again.
        if (IsInteracting(object.Get()) && !HasAnyCollidersInArea(owner)) RaiseFinishInteraction(object.Get());
        if (object && IsInArea(object.Get()) && !HasAnyCollidersInArea(owner)) OnObjectExitArea(object.Get());
    }
}

void EnterInteraction::RefreshInteractingObjects() {
    std::vector<engine::Ref<engine::SceneObject>> emptied;
    for (auto it = collidersInArea.begin(); it != collidersInArea.end();) {
        // A destroyed or dying owner loses all its colliders at once. The entry keeps the scene
        // object separately, so that object can still be finished when only the component is gone.
        const bool ownerGone = !it->owner || it->owner->isDestroying();
        const engine::Component* owner = it->owner.Get();
        std::erase_if(it->colliders, [ownerGone, owner](const engine::Ref<engine::Collider>& c) {
            // CountsFor is asked again here because its answer depends on the character's current
            // ragdoll, which may differ from the one at the contact.
            return ownerGone || !c || !c->IsLive() || !CountsFor(owner, *c);
        });
        if (it->colliders.empty()) {
            emptied.push_back(it->object);
            it = collidersInArea.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(delayedCalls, [](const DelayedCall& call) { return !call.other || !call.other->IsLive(); });
    // Objects that are gone cannot be told anything; they only leave the lists.
    std::erase_if(interactingObjects, [](const auto& object) { return !object; });
    std::erase_if(objectsInArea, [](const auto& object) { return !object; });
    // Events are raised only after the lists are cleaned up, because listeners may call back into
    // the zone. Both tests are made afresh for each object, as an earlier listener may already
    // have removed it.
    for (const engine::Ref<engine::SceneObject>& object : emptied) {
        if (object && IsInteracting(object.Get())) RaiseFinishInteraction(object.Get());
        if (object && IsInArea(object.Get())) OnObjectExitArea(object.Get());
    }
}

// Queues one contact per owner while frames is 0 or 1. A second collider of that owner is not
// queued, as one replay is enough to begin; it was registered before this call.
bool EnterInteraction::RequiresDelay(engine::Component* owner, engine::Collider* collider) {
    if (frames > 1) return false;
    const bool held = std::any_of(delayedCalls.begin(), delayedCalls.end(),
                                  [owner](const DelayedCall& call) { return call.item.Get() == owner; });
    if (!held) delayedCalls.push_back({owner, collider});
    return true;
}

void EnterInteraction::OnObjectEnterArea(engine::SceneObject* object) {
    if (showDebugMessages) DebugLog("Player Entered Area @ " + sceneObject()->name);
    // There is no duplicate check here; OnTriggerContact tests IsInArea first, and any other
    // caller must do the same.
    objectsInArea.emplace_back(object);
}

void EnterInteraction::OnObjectExitArea(engine::SceneObject* object) {
    if (showDebugMessages) DebugLog("Player Exited Area @ " + sceneObject()->name);
    RemoveObject(objectsInArea, object);
}

// The pointer goes into collidersInArea and is good only until an entry is added or erased.
// Callers reject a null owner first, since null would match an entry whose owner is gone.
EnterInteraction::OwnerColliders* EnterInteraction::Find(const engine::Component* owner) {
    auto it = std::find_if(collidersInArea.begin(), collidersInArea.end(),
                           [owner](const OwnerColliders& entry) { return entry.owner.Get() == owner; });
    return it == collidersInArea.end() ? nullptr : &*it;
}

bool EnterInteraction::CountsFor(const engine::Component* owner, const engine::Collider& collider) {
    const auto* character = dynamic_cast<const GameCharacter*>(owner);
    const CharacterRagdoll* ragdoll = character ? character->ragdoll.Get() : nullptr;
    // An owner that is not a character, or a character without a ragdoll, counts with every
    // collider.
    return !ragdoll || !ragdoll->IsPart(collider);
}

void EnterInteraction::RegisterCollider(engine::Component* owner, engine::Collider* collider) {
    if (!owner) return;
    OwnerColliders* entry = Find(owner);
    if (!entry) entry = &collidersInArea.emplace_back(OwnerColliders{owner, owner->sceneObject(), {}});
    // A replayed contact registers the same collider a second time. Listed twice, it would survive
    // its single leave, which removes one entry, and the object would seem to be still inside.
    if (std::none_of(entry->colliders.begin(), entry->colliders.end(),
                     [collider](const auto& c) { return c.Get() == collider; })) {
        entry->colliders.emplace_back(collider);
    }
}

bool EnterInteraction::UnregisterCollider(engine::Component* owner, engine::Collider* collider) {
    if (!owner) return false;
    OwnerColliders* entry = Find(owner);
    if (!entry) return false;
    auto it = std::find_if(entry->colliders.begin(), entry->colliders.end(),
                           [collider](const auto& c) { return c.Get() == collider; });
    if (it == entry->colliders.end()) return false;
    // The owner's entry stays even with an empty list. HasAnyCollidersInArea reads that as nothing
    // inside, and the next refresh erases it.
    entry->colliders.erase(it);
    return true;
}

void EnterInteraction::CancelInteractionCompletely(engine::SceneObject* object) {
    CancelInteraction(object);
    // Leaving the area list too keeps SetInteractible from beginning the interaction again. The
    // colliders stay registered.
    RemoveObject(objectsInArea, object);
}

bool EnterInteraction::HasAnyCollidersInArea(const engine::Component* owner) const {
    auto it = std::find_if(collidersInArea.begin(), collidersInArea.end(),
                           [owner](const OwnerColliders& entry) { return entry.owner.Get() == owner; });
    return it != collidersInArea.end() && !it->colliders.empty();
}

bool EnterInteraction::IsInArea(const engine::SceneObject* object) const {
    // Null is refused because it would match a reference whose object is gone.
    return object && std::any_of(objectsInArea.begin(), objectsInArea.end(),
                                 [object](const auto& ref) { return ref.Get() == object; });
}

}  // namespace Tavik::Core
