#pragma once
// IGenericInteraction: what every interaction zone offers. A zone keeps the scene objects
// interacting with it now, in the order they began, and raises begin and finish events with
// nothing, with the interacting object, or with its character.

#include <functional>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/scene/SceneObject.h"

class GameCharacter;

namespace Tavik::Core {

class IGenericInteraction {
public:
    using Interaction = std::function<void()>;
    using CharacterInteraction = std::function<void(GameCharacter* player)>;
    using SceneObjectInteraction = std::function<void(engine::SceneObject* entity)>;

    virtual ~IGenericInteraction() = default;

    virtual const std::vector<engine::Ref<engine::SceneObject>>& GetInteractingObjects() const = 0;

    // Each subscription may name an owner: once it is destroyed its callback is never called.
    virtual engine::Subscription SubscribeOnBeginInteract(Interaction callback, engine::Object* owner = nullptr) = 0;
    virtual void UnsubscribeOnBeginInteract(engine::Subscription token) = 0;
    virtual engine::Subscription SubscribeOnFinishInteract(Interaction callback, engine::Object* owner = nullptr) = 0;
    virtual void UnsubscribeOnFinishInteract(engine::Subscription token) = 0;
    virtual engine::Subscription SubscribeOnSceneObjectBeginInteract(SceneObjectInteraction callback,
                                                                     engine::Object* owner = nullptr) = 0;
    virtual void UnsubscribeOnSceneObjectBeginInteract(engine::Subscription token) = 0;
    virtual engine::Subscription SubscribeOnSceneObjectFinishInteract(SceneObjectInteraction callback,
                                                                      engine::Object* owner = nullptr) = 0;
    virtual void UnsubscribeOnSceneObjectFinishInteract(engine::Subscription token) = 0;
    virtual engine::Subscription SubscribeOnCharacterBeginInteract(CharacterInteraction callback,
                                                                   engine::Object* owner = nullptr) = 0;
    virtual void UnsubscribeOnCharacterBeginInteract(engine::Subscription token) = 0;
    virtual engine::Subscription SubscribeOnCharacterFinishInteract(CharacterInteraction callback,
                                                                    engine::Object* owner = nullptr) = 0;
    virtual void UnsubscribeOnCharacterFinishInteract(engine::Subscription token) = 0;

    virtual bool CanInteract(engine::SceneObject* object) = 0;
    virtual void CancelInteraction(engine::SceneObject* object) = 0;
    virtual void SetInteractible(bool interactible = true) = 0;
    virtual bool GetInteractible() = 0;

    // Brings the interacting list up to date before it is read; a zone that can lose members
    // without being told (colliders that vanish) drops them here.
    virtual void RefreshInteractingObjects() {}

    // A copy: the T component of each interacting object that carries one on itself, in the
    // order of the interacting list. It stays valid while listeners change that list.
    template <class T>
    std::vector<T*> GetInteractingObjectsOfType() {
        RefreshInteractingObjects();
        std::vector<T*> result;
        for (const engine::Ref<engine::SceneObject>& object : GetInteractingObjects()) {
            if (!object) continue;
            if (T* component = object->GetComponent<T>()) result.push_back(component);
        }
        return result;
    }
};

}  // namespace Tavik::Core
