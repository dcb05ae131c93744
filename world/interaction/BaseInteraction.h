#pragma once
// BaseInteraction: the common body of interaction zones. It admits only player characters
// that are not frozen (on the object or an ancestor), raises the begin and finish events in a
// fixed order, keeps one-time callbacks for the next begin, and shows a marker while it is
// interactible.
//
// Begin order: character, scene object, plain, then the one-time callbacks, then the one-time
// object callbacks. Each one-time list is taken out before its callbacks run: a callback that
// adds a one-time callback adds it for the next begin, while one added by a regular begin
// listener still runs in the same begin.

#include <typeindex>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "world/interaction/IGenericInteraction.h"

namespace Tavik::Core {

class BaseInteraction : public engine::Component, public IGenericInteraction {
public:
    // A component type that may interact, and how to find it on an object or its ancestors.
    struct AllowedComponent {
        std::type_index type;
        engine::Component* (*findInParent)(engine::SceneObject* object);
    };

    engine::Ref<engine::SceneObject> interactionAvailableDisplay;
    bool showDebugMessages = false;
    bool isInteractible = true;
    std::vector<engine::Ref<engine::SceneObject>> interactingObjects;
    engine::Event<> onBeginInteract;
    engine::Event<> onFinishInteract;
    engine::Event<engine::SceneObject*> onSceneObjectBeginInteract;
    engine::Event<engine::SceneObject*> onSceneObjectFinishInteract;
    engine::Event<GameCharacter*> onCharacterBeginInteract;
    engine::Event<GameCharacter*> onCharacterFinishInteract;
    std::vector<Interaction> oneTimeEvents;
    std::vector<SceneObjectInteraction> oneTimeObjectEvents;

    void Fields(engine::FieldVisitor& v) override;
    void OnDisabled() override;

    virtual void RaiseBeginInteraction(engine::SceneObject* object);
    virtual void RaiseFinishInteraction(engine::SceneObject* object);
    virtual void OnInteractibilityChanged();
    // Built afresh on every read: the player character type.
    virtual std::vector<AllowedComponent> allowedComponents() const;

    const std::vector<engine::Ref<engine::SceneObject>>& GetInteractingObjects() const override {
        return interactingObjects;
    }
    virtual void SetInteractingObjects(std::vector<engine::Ref<engine::SceneObject>> objects) {
        interactingObjects = std::move(objects);
    }

    engine::Subscription SubscribeOnBeginInteract(Interaction callback, engine::Object* owner = nullptr) override;
    void UnsubscribeOnBeginInteract(engine::Subscription token) override;
    engine::Subscription SubscribeOnFinishInteract(Interaction callback, engine::Object* owner = nullptr) override;
    void UnsubscribeOnFinishInteract(engine::Subscription token) override;
    engine::Subscription SubscribeOnSceneObjectBeginInteract(SceneObjectInteraction callback,
                                                             engine::Object* owner = nullptr) override;
    void UnsubscribeOnSceneObjectBeginInteract(engine::Subscription token) override;
    engine::Subscription SubscribeOnSceneObjectFinishInteract(SceneObjectInteraction callback,
                                                              engine::Object* owner = nullptr) override;
    void UnsubscribeOnSceneObjectFinishInteract(engine::Subscription token) override;
    engine::Subscription SubscribeOnCharacterBeginInteract(CharacterInteraction callback,
                                                           engine::Object* owner = nullptr) override;
    void UnsubscribeOnCharacterBeginInteract(engine::Subscription token) override;
    engine::Subscription SubscribeOnCharacterFinishInteract(CharacterInteraction callback,
                                                            engine::Object* owner = nullptr) override;
    void UnsubscribeOnCharacterFinishInteract(engine::Subscription token) override;

    void CancelInteraction(engine::SceneObject* object) override;
    bool CanInteract(engine::SceneObject* object) override;
    bool GetInteractible() override { return isInteractible; }
    void SetInteractible(bool interactible = true) override;

    void CancelAllInteractingObjects();
    void AddOneTimeEvent(Interaction callback) { oneTimeEvents.push_back(std::move(callback)); }
    void AddOneTimeEvent(SceneObjectInteraction callback) { oneTimeObjectEvents.push_back(std::move(callback)); }
    // Forgets the plain one-time callbacks; the object ones stay.
    void ClearOneTimeEvents() { oneTimeEvents.clear(); }

    bool IsInteracting(const engine::SceneObject* object) const;

    template <class T, class F>
    static void HandleObjectAs(engine::SceneObject* object, F&& perform) {
        if (!object) return;
        if (T* component = object->GetComponent<T>()) perform(component);
    }

protected:
    void DebugLog(std::string_view message) const;
    static void RemoveObject(std::vector<engine::Ref<engine::SceneObject>>& list, const engine::SceneObject* object);
};

}  // namespace Tavik::Core
