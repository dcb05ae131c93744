#pragma once
// PickupManager: the scene's maker of pickups. Each spawn copies a pickup template placed in
// the scene, puts the copy at the position, hands it its spawn data and its collect action,
// and returns the pickup; with no manager in the scene, or no template for the kind, nothing
// is made (with a warning) and the spawn returns none, which every caller checks.
//
// Spawn data members, in the order written: "expiry" (only when above 0), "expiryMode",
// then the kind's own: "value" (generic, only when not empty); "currency", "amount",
// "showAmountOnPlayerPickup" (currency); "resource", "amount", "showUI" (resource); "item",
// "data" (item).

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/serialization/Json.h"
#include "framework/data/Currency.h"
#include "framework/data/Resource.h"
#include "framework/runtime/SafeInstancedComponent.h"
#include "world/interaction/Pickup.h"

class GameItem;

class PickupManager : public Tavik::Core::SafeInstancedComponent<PickupManager> {
public:
    using OnPickup = std::function<void(GameCharacter*)>;

    engine::Ref<engine::SceneObject> templatePickupGeneric;
    engine::Ref<engine::SceneObject> templatePickupCurrency;
    engine::Ref<engine::SceneObject> templatePickupResource;
    engine::Ref<engine::SceneObject> templatePickupItem;

    void Fields(engine::FieldVisitor& v) override;

    // Copies the template, puts the copy at `position`, and sets the first pickup in it (its
    // children included): its data and its collect action (replacing any). None without a
    // template or without a pickup in it.
    virtual Pickup* SpawnPickup(engine::SceneObject* pickupTemplate, engine::Vector3 position,
                                engine::JsonNode data, OnPickup onPickup);

    static PickupGeneric* SpawnGenericPickup(engine::SceneObject* model, engine::Vector3 position,
                                             OnPickup onCollect, const std::string& displayValue = "",
                                             float expiry = 0, Pickup::ExpiryMode expiryMode = Pickup::ExpiryMode::DESTROY);
    // Without a model: the template's own look.
    static PickupGeneric* SpawnGenericPickup(engine::Vector3 position, OnPickup onCollect,
                                             const std::string& displayValue = "", float expiry = 0,
                                             Pickup::ExpiryMode expiryMode = Pickup::ExpiryMode::DESTROY);
    // With a new copy of the currency's world model.
    static PickupCurrency* SpawnCurrencyPickup(engine::Vector3 position, CurrencyReference currency, double amount,
                                               float expiry = 0,
                                               Pickup::ExpiryMode expiryMode = Pickup::ExpiryMode::DESTROY,
                                               bool showAmountOnPlayerPickup = true);
    static PickupResource* SpawnResourcePickup(engine::SceneObject* model, engine::Vector3 position,
                                               ResourceReference resource, int amount, bool showUI = false,
                                               float expiry = 0,
                                               Pickup::ExpiryMode expiryMode = Pickup::ExpiryMode::DESTROY);
    // With a new copy of the resource's first world model.
    static PickupResource* SpawnResourcePickup(engine::Vector3 position, ResourceReference resource, int amount,
                                               bool showUI = false, float expiry = 0,
                                               Pickup::ExpiryMode expiryMode = Pickup::ExpiryMode::DESTROY);
    // Collecting adds `item` itself to the collector's item inventory (the first free slot);
    // while the inventory refuses it the pickup stays, holding the item.
    static PickupItem* SpawnItemPickup(engine::Vector3 position, std::unique_ptr<GameItem> item, float expiry = 0,
                                       Pickup::ExpiryMode expiryMode = Pickup::ExpiryMode::DESTROY);

private:
    static engine::JsonNode BaseData(float expiry, Pickup::ExpiryMode expiryMode);
    template <class T>
    static T* Spawn(engine::Ref<engine::SceneObject> PickupManager::*slot, engine::Vector3 position,
                    engine::JsonNode data, OnPickup onPickup);
};
