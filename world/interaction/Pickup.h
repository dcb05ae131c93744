#pragma once
// Pickup: a collectible object lying in the world: a bundle of currency, a few resource units,
// an item, or a generic object carrying a label. A player collects it by walking into it, or
// game code sends it to a character. Pickups are made from templates by the PickupManager,
// which hands each one its spawn data (what it carries, when it expires) before its start.
//
// Sections:
//   1. Pickup (collection, expiry, arrival, physics)
//   2. The four kinds: currency, resource, item, generic
//
// Arrival: onPickupAnimationFinished is raised exactly once per pickup, when it has reached
// the character: for currency and resource pickups when their inventory flight lands, for
// generic and item pickups sent to a character at the end of the collect flight towards the
// receive position (or the character); a generic or item pickup collected where it lies has
// arrived at once. A completion added after the arrival runs at once. A sent generic pickup
// leaves the world once it has arrived.
//
// Expiry runs on real (unscaled) time and holds only a weak handle to the pickup. Pickups are
// never saved.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/serialization/Json.h"
#include "framework/data/Currency.h"
#include "framework/data/Resource.h"
#include "world/interaction/DynamicInteractionEntity.h"

class GameCharacter;
class UIItemDisplay;
class GameItem;

namespace engine {
class RigidBody;
class SceneObject;
class Transform;
class UIImage;
class UIText;
}  // namespace engine

// ---- 1. Pickup ------------------------------------------------------------------------

class Pickup : public Tavik::Core::DynamicInteractionEntity {
public:
    enum class ExpiryMode : std::int32_t { DESTROY = 0, GIVE_TO_PLAYER = 1, DO_NOTHING = 2 };
    using Callback = std::function<void()>;

    // The spawn data, set by the manager before the start.
    engine::JsonNode data = engine::JsonNode::object();
    Callback onInitialize;
    std::function<void(GameCharacter*)> onPickup;
    Callback onExpired;
    engine::Ref<engine::Transform> modelParent;
    bool isCollected = false;
    bool isCollectible = true;
    bool hasPhysics = false;
    engine::Ref<engine::SceneObject> model;

    ~Pickup() override;
    void Fields(engine::FieldVisitor& v) override;
    void OnStart() override;

    // Walking into the zone collects.
    void OnPlayerBeginInteract(GameCharacter* player) override { TryToCollect(player); }

    // The collect flight: 1.5 s along an arc of height 2 to `target`, turning half a turn
    // about the up axis, smooth easing; `callback` at the end.
    virtual void PlayCollectAnimation(engine::Transform* target, Callback callback);
    // OnCollect when collectible and not yet collected; true when it ran.
    virtual bool TryToCollect(GameCharacter* player);
    virtual bool TryToCollect(GameCharacter* player, engine::Transform* receivePosition);
    // Base: marks the pickup collected and raises onPickup; the object stays where it is.
    virtual void OnCollect(GameCharacter* player, engine::Transform* receivePosition = nullptr);
    // Attaches the model under modelParent keeping its local placement, its scale multiplied.
    virtual void SetModel(engine::SceneObject* model, float scale = 1.0f);
    // Also switches the zone on or off.
    virtual void SetCollectible(bool collectible);
    // Makes the pickup collectible and has `character` collect it; `callback`, when given, runs
    // on arrival.
    virtual void SendToCharacter(GameCharacter* character, Callback callback = nullptr);
    virtual void SendToCharacter(GameCharacter* character, engine::Transform* sendToPosition,
                                 Callback callback = nullptr);
    // A convex mesh collider on the model and a non-kinematic body with a random push; none
    // when physics was added before, or without a model (with an error).
    virtual engine::RigidBody* AddPhysics(float randomForce = 1, float randomTorque = 1, int layer = -1);
    // The same with a sphere collider on a child "Collider"; a pickup whose sphere would reach
    // below the ground is raised by the radius.
    virtual engine::RigidBody* AddPhysicsSphere(float radius, float randomForce = 1, float randomTorque = 1,
                                                int layer = -1);

    // Adds a completion to the arrival; after the arrival it runs at once.
    void AddArrivalCallback(Callback callback);
    bool hasArrived() const { return arrived_; }
    // Where a sent pickup goes (a generic or item pickup flies there); none when not sent.
    engine::Transform* sendTarget() const { return sendTarget_.Get(); }

protected:
    // Whether `player` can take this pickup: it has the module the kind fills. A refusal
    // leaves the pickup in the world, with a warning.
    virtual bool Accepts(GameCharacter* player) const;
    // Raises the arrival once: the list is taken out before the calls run.
    void RaiseArrival();
    // The expiry step (also reached by the delayed call through a weak handle).
    void Expire();
    // The start steps common to every kind; each kind runs them first, and its own only when
    // this returns true (the first time).
    bool StartPickup();
    engine::Ref<engine::Transform> sendTarget_;

private:
    engine::RigidBody* FinishPhysics(float randomForce, float randomTorque);

    std::vector<Callback> arrivalCallbacks_;
    bool arrived_ = false;
    bool sending_ = false;
    bool started_ = false;
};

std::span<const engine::EnumEntry> EnumNamesOf(Pickup::ExpiryMode);

// ---- 2. The four kinds ----------------------------------------------------------------

class PickupCurrency : public Pickup {
public:
    engine::Ref<engine::UIText> displayAmount;
    double amount = 0;
    CurrencyReference currency;
    bool showAmountOnPlayerPickup = true;

    void Fields(engine::FieldVisitor& v) override;
    void OnStart() override;
    // Hides at once; the amount flies to the player's currencies; destroyed when it lands.
    void OnCollect(GameCharacter* player, engine::Transform* receivePosition = nullptr) override;
    bool Accepts(GameCharacter* player) const override;
    void SetTextColor(engine::Color color);
};

class PickupResource : public Pickup {
public:
    engine::Ref<engine::UIImage> displayIcon;
    engine::Ref<engine::UIText> displayAmount;
    ResourceReference resource;
    double amount = 0;

    void Fields(engine::FieldVisitor& v) override;
    void OnStart() override;
    // Gives what fits in the backpack; the rest stays in the pickup, still collectible.
    void OnCollect(GameCharacter* player, engine::Transform* receivePosition = nullptr) override;
    bool Accepts(GameCharacter* player) const override;
    void PlayCollectAnimation(engine::Transform*, Callback) override {}
};

class PickupItem : public Pickup {
public:
    engine::Ref<UIItemDisplay> itemDisplay;
    // The display copy read from the spawn data (collection adds the manager's item).
    std::unique_ptr<GameItem> item;

    PickupItem();
    ~PickupItem() override;
    void Fields(engine::FieldVisitor& v) override;
    void OnStart() override;
    bool Accepts(GameCharacter* player) const override;
    void OnCollect(GameCharacter* player, engine::Transform* receivePosition = nullptr) override;
    void PlayCollectAnimation(engine::Transform* target, Callback callback) override;

    // Set by the manager: adds the carried item to the collector; false when it was refused.
    std::function<bool(GameCharacter*)> giveItem;
};

class PickupGeneric : public Pickup {
public:
    engine::Ref<engine::UIText> displayValue;

    void Fields(engine::FieldVisitor& v) override;
    void OnStart() override;
    void OnCollect(GameCharacter* player, engine::Transform* receivePosition = nullptr) override;
};
