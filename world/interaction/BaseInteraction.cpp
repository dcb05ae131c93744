/*
 * Tracks which scene objects are interacting and tells listeners when each one begins and
 * finishes. RaiseBeginInteraction adds an object to interactingObjects, and RaiseFinishInteraction
 * takes it out; neither checks CanInteract or the list first, so that is up to the caller.
 * Disabling the component or making it non-interactible ends the running interactions through the
 * same finish path, so listeners hear of those endings too.
 */
#include "world/interaction/BaseInteraction.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/Guard.h"
#include "engine/log/Debug.h"
#include "engine/types/Types.h"
#include "world/characters/BasePlayerCharacter.h"
#include "world/characters/GameCharacter.h"

ENGINE_REGISTER(Tavik::Core::BaseInteraction, engine::Component);

namespace Tavik::Core {

// Visits the settings only; the interacting objects, listeners and one-time callbacks are not
// passed to the visitor.
void BaseInteraction::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("interactionAvailableDisplay", interactionAvailableDisplay);
    v("showDebugMessages", showDebugMessages);
    v("isInteractible", isInteractible);
}

void BaseInteraction::OnDisabled() { CancelAllInteractingObjects(); }

void BaseInteraction::DebugLog(std::string_view message) const {
    if (showDebugMessages) engine::Debug::Log(message);
}

// Erases the first match only, so an object that began twice stays listed once. With a null
// object, the first reference that resolves to null is the match.
void BaseInteraction::RemoveObject(std::vector<engine::Ref<engine::SceneObject>>& list,
                                   const engine::SceneObject* object) {
    auto it = std::find_if(list.begin(), list.end(), [object](const auto& ref) { return ref.Get() == object; });
    if (it != list.end()) list.erase(it);
}

bool BaseInteraction::IsInteracting(const engine::SceneObject* object) const {
    return object && std::any_of(interactingObjects.begin(), interactingObjects.end(),
                                 [object](const auto& ref) { return ref.Get() == object; });
}

// The object is listed before any event is raised, so a listener asking IsInteracting already gets
// true. Nothing filters duplicates: a second begin for the same object adds a second entry.
void BaseInteraction::RaiseBeginInteraction(engine::SceneObject* object) {
    if (showDebugMessages) DebugLog("Player Begin Interaction @ " + sceneObject()->name);
    interactingObjects.emplace_back(object);
    // The character event needs a GameCharacter found by GetComponent on the object; the other two
    // events are raised regardless, even for a null object.
    if (auto* character = object ? object->GetComponent<GameCharacter>() : nullptr) {
        onCharacterBeginInteract.Invoke(character);
    }
    onSceneObjectBeginInteract.Invoke(object);
    onBeginInteract.Invoke();
    // Taken out first: what these callbacks add waits for the next begin.
    std::vector<Interaction> once = std::exchange(oneTimeEvents, {});
    for (const Interaction& callback : once) {
        // Empty callbacks are skipped, because calling an empty std::function throws.
        if (callback) engine::Guard("one-time interaction", [&] { callback(); });
    }
    // Taken out only after the plain callbacks have run, so an object callback added by one of
    // them still runs in this begin, while a plain one added here waits.
    std::vector<SceneObjectInteraction> onceWithObject = std::exchange(oneTimeObjectEvents, {});
    for (const SceneObjectInteraction& callback : onceWithObject) {
        if (callback) engine::Guard("one-time interaction", [&] { callback(object); });
    }
}

// The object leaves the list before the events are raised. If it was listed once, a finish
// listener that cancels it again finds nothing to end, and the finish does not repeat.
void BaseInteraction::RaiseFinishInteraction(engine::SceneObject* object) {
    if (showDebugMessages) DebugLog("Player Finish Interaction @ " + sceneObject()->name);
    RemoveObject(interactingObjects, object);
    if (auto* character = object ? object->GetComponent<GameCharacter>() : nullptr) {
        onCharacterFinishInteract.Invoke(character);
    }
    onSceneObjectFinishInteract.Invoke(object);
    onFinishInteract.Invoke();
}

void BaseInteraction::OnInteractibilityChanged() {
    if (auto* display = interactionAvailableDisplay.Get()) display->SetActive(isInteractible);
}

// The lambda captures nothing, which lets it convert to the plain function pointer that
// AllowedComponent holds.
std::vector<BaseInteraction::AllowedComponent> BaseInteraction::allowedComponents() const {
    return {AllowedComponent{std::type_index(typeid(BasePlayerCharacter)), [](engine::SceneObject* object) {
                                 return static_cast<engine::Component*>(
                                     object ? object->GetComponentInParent<BasePlayerCharacter>() : nullptr);
                             }}};
}

// The returned token is what the matching unsubscribe call takes, so a caller that wants to stop
// listening must keep it. Each kind of listener has its own event, and a token belongs to the
// event that issued it.
engine::Subscription BaseInteraction::SubscribeOnBeginInteract(Interaction callback, engine::Object* owner) {
    return onBeginInteract.Add(owner, std::move(callback));
}
void BaseInteraction::UnsubscribeOnBeginInteract(engine::Subscription token) { onBeginInteract.Remove(token); }
engine::Subscription BaseInteraction::SubscribeOnFinishInteract(Interaction callback, engine::Object* owner) {
    return onFinishInteract.Add(owner, std::move(callback));
}
void BaseInteraction::UnsubscribeOnFinishInteract(engine::Subscription token) { onFinishInteract.Remove(token); }
engine::Subscription BaseInteraction::SubscribeOnSceneObjectBeginInteract(SceneObjectInteraction callback,
                                                                          engine::Object* owner) {
    return onSceneObjectBeginInteract.Add(owner, std::move(callback));
}
void BaseInteraction::UnsubscribeOnSceneObjectBeginInteract(engine::Subscription token) {
    onSceneObjectBeginInteract.Remove(token);
}
engine::Subscription BaseInteraction::SubscribeOnSceneObjectFinishInteract(SceneObjectInteraction callback,
                                                                           engine::Object* owner) {
    return onSceneObjectFinishInteract.Add(owner, std::move(callback));
}
void BaseInteraction::UnsubscribeOnSceneObjectFinishInteract(engine::Subscription token) {
    onSceneObjectFinishInteract.Remove(token);
}
engine::Subscription BaseInteraction::SubscribeOnCharacterBeginInteract(CharacterInteraction callback,
                                                                        engine::Object* owner) {
    return onCharacterBeginInteract.Add(owner, std::move(callback));
}
void BaseInteraction::UnsubscribeOnCharacterBeginInteract(engine::Subscription token) {
    onCharacterBeginInteract.Remove(token);
}
engine::Subscription BaseInteraction::SubscribeOnCharacterFinishInteract(CharacterInteraction callback,
                                                                         engine::Object* owner) {
    return onCharacterFinishInteract.Add(owner, std::move(callback));
}
void BaseInteraction::UnsubscribeOnCharacterFinishInteract(engine::Subscription token) {
    onCharacterFinishInteract.Remove(token);
}

// The list check keeps a finish from being raised for an object that never began, and makes a
// repeated cancel do nothing for an object listed once.
void BaseInteraction::CancelInteraction(engine::SceneObject* object) {
    if (IsInteracting(object)) RaiseFinishInteraction(object);
}

// Walks a copy, since each cancel erases from interactingObjects and would invalidate iterators
// over it. References that no longer resolve get no finish event; the final clear drops them,
// along with anything a finish listener added meanwhile.
void BaseInteraction::CancelAllInteractingObjects() {
    const std::vector<engine::Ref<engine::SceneObject>> copy = interactingObjects;
    for (const engine::Ref<engine::SceneObject>& object : copy) {
        if (object) CancelInteraction(object.Get());
    }
    interactingObjects.clear();
}

// Judges the object alone: neither isInteractible nor the current list is consulted here.
bool BaseInteraction::CanInteract(engine::SceneObject* object) {
    if (!object) return false;
    auto* player = object->GetComponentInParent<BasePlayerCharacter>();
    return player && !player->isFrozen();
}

// The flag and marker change before the cancelling, so finish listeners already read
// GetInteractible as false. Switching on never touches the running interactions.
void BaseInteraction::SetInteractible(bool interactible) {
    isInteractible = interactible;
    OnInteractibilityChanged();
    if (!interactible && !interactingObjects.empty()) CancelAllInteractingObjects();
}

}  // namespace Tavik::Core
