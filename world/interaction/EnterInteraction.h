#pragma once
// EnterInteraction: a sphere trigger zone. A player character walking in begins interacting,
// walking out (with its last collider) finishes. It keeps, for each owner (the player
// component a collider belongs to), the owner's colliders inside, so an object made of several
// colliders interacts from the entry of its first until the exit of its last.
//
// Entries during the zone's first two frames are held back and replayed on its third frame,
// once per owner, while the scene is still being set up.
//
// The physics sends no leave for a collider destroyed, switched off or deactivated inside the
// volume (a ragdoll switching off the player's capsule, for one). The zone drops such colliders
// itself, each frame and before anyone reads its lists, and an owner left without colliders
// finishes its interaction and leaves the area exactly as on a leave.
//
// The bodies of a character's ragdoll are never the character walking in: their colliders,
// which sit under the character and lie on in the zone after a fall, are not counted for it.

#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "world/interaction/BaseInteraction.h"

namespace Tavik::Core {

class EnterInteraction : public BaseInteraction {
public:
    struct DelayedCall {
        engine::Ref<engine::Component> item;
        engine::Ref<engine::Collider> other;
    };
    // One owner's colliders inside the volume; `object` is the owner's scene object.
    struct OwnerColliders {
        engine::Ref<engine::Component> owner;
        engine::Ref<engine::SceneObject> object;
        std::vector<engine::Ref<engine::Collider>> colliders;
    };

    std::int32_t frames = 0;
    std::vector<DelayedCall> delayedCalls;
    std::vector<engine::Ref<engine::SceneObject>> objectsInArea;
    std::vector<OwnerColliders> collidersInArea;

    // A new object "EnterInteraction" on the world layer at `position` with a trigger sphere
    // of `radius` and a kinematic body; the callbacks, when given, get the character.
    static EnterInteraction* Create(engine::Vector3 position, float radius = 1.0f,
                                    CharacterInteraction onPlayerBeginInteract = nullptr,
                                    CharacterInteraction onPlayerFinishInteract = nullptr);

    void SetInteractible(bool interactible = true) override;
    void OnFrame() override;
    void OnTriggerContact(engine::Collider& collider) override;
    void OnTriggerLeave(engine::Collider& collider) override;
    virtual void OnObjectEnterArea(engine::SceneObject* object);
    virtual void OnObjectExitArea(engine::SceneObject* object);
    virtual void RegisterCollider(engine::Component* owner, engine::Collider* collider);
    // Whether `collider` stands for `owner`: not when it is a part of the owner's ragdoll.
    static bool CountsFor(const engine::Component* owner, const engine::Collider& collider);
    virtual bool UnregisterCollider(engine::Component* owner, engine::Collider* collider);

    void CancelInteractionCompletely(engine::SceneObject* object);
    bool HasAnyCollidersInArea(const engine::Component* owner) const;
    bool IsInArea(const engine::SceneObject* object) const;

    // Drops colliders that vanished without a leave; see the file comment.
    void RefreshInteractingObjects() override;

private:
    bool RequiresDelay(engine::Component* owner, engine::Collider* collider);
    OwnerColliders* Find(const engine::Component* owner);
};

}  // namespace Tavik::Core
