/*
 * Builds pickups by copying templates and handing each copy a JSON description to read when it
 * starts. A public spawn function writes the common members with BaseData, adds those of its kind,
 * and passes a pointer to the matching template slot to Spawn. Spawn finds the scene's manager,
 * lets SpawnPickup make the copy, and checks that the copy holds the expected kind. Models are
 * attached afterwards, once a pickup exists. Failures come back as null with a warning, and a
 * model handed in by the caller is destroyed then, so nothing is left lying in the scene.
 */
#include "world/interaction/PickupManager.h"

#include <utility>

#include "engine/log/Debug.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/data/ResourceUtility.h"
#include "world/characters/GameCharacter.h"
#include "world/items/EntityItemInventory.h"
#include "world/items/Item.h"

ENGINE_REGISTER(PickupManager, engine::Component);

void PickupManager::Fields(engine::FieldVisitor& v) {
    engine::Component::Fields(v);
    v("templatePickupGeneric", templatePickupGeneric);
    v("templatePickupCurrency", templatePickupCurrency);
    v("templatePickupResource", templatePickupResource);
    v("templatePickupItem", templatePickupItem);
}

Pickup* PickupManager::SpawnPickup(engine::SceneObject* pickupTemplate, engine::Vector3 position,
                                   engine::JsonNode data, OnPickup onPickup) {
    if (!pickupTemplate) {
        engine::Debug::LogWarning("No pickup was made: the pickup manager has no template for it");
        return nullptr;
    }
    // The template itself is not changed; position, activation, data and action all go to the
    // copy, so one template serves any number of spawns.
    engine::SceneObject* copy = engine::Instantiate(pickupTemplate);
    copy->transform()->SetPosition(position);
    // Templates are kept inactive; a spawned pickup is live, and starts with the next frame,
    // once its data is set.
    copy->SetActive(true);
    Pickup* pickup = copy->GetComponentInChildren<Pickup>(true);
    if (!pickup) {
        engine::Debug::LogWarning("No pickup was made: the template \"" + pickupTemplate->name +
                                  "\" holds no pickup");
        // The copy is already active in the scene at this point, so it has to be destroyed here or
        // it would stay as an object nobody can collect.
        engine::Destroy(copy);
        return nullptr;
    }
    pickup->data = std::move(data);
    pickup->onPickup = std::move(onPickup);
    return pickup;
}

engine::JsonNode PickupManager::BaseData(float expiry, Pickup::ExpiryMode expiryMode) {
    engine::JsonNode data = engine::JsonNode::object();
    // An expiry of 0 or less is left out rather than written, so the pickup finds no "expiry"
    // member at all. The mode is written either way, as the integer value of the enum.
    if (expiry > 0) data["expiry"] = expiry;
    data["expiryMode"] = static_cast<int>(expiryMode);
    return data;
}

// The slot is a pointer to member because the callers are static and have no manager yet: it names
// which template to use, and is applied once instance() has returned one.
template <class T>
T* PickupManager::Spawn(engine::Ref<engine::SceneObject> PickupManager::*slot, engine::Vector3 position,
                        engine::JsonNode data, OnPickup onPickup) {
    PickupManager* manager = instance();
    if (!manager) {
        engine::Debug::LogWarning("No pickup was made: the scene has no pickup manager");
        return nullptr;
    }
    Pickup* made = manager->SpawnPickup((manager->*slot).Get(), position, std::move(data), std::move(onPickup));
    T* pickup = dynamic_cast<T*>(made);
    // A null here with made set means the template holds the wrong kind. When made is null too,
    // SpawnPickup has already warned, so no second warning is given.
    if (made && !pickup) {
        engine::Debug::LogWarning("No pickup was made: the template holds a pickup of another kind");
        engine::Destroy(made->sceneObject());
    }
    return pickup;
}

PickupGeneric* PickupManager::SpawnGenericPickup(engine::Vector3 position, OnPickup onCollect,
                                                 const std::string& displayValue, float expiry,
                                                 Pickup::ExpiryMode expiryMode) {
    engine::JsonNode data = BaseData(expiry, expiryMode);
    // An empty text writes no "value", and PickupGeneric::OnStart then leaves the template's label
    // alone.
    if (!displayValue.empty()) data["value"] = displayValue;
    return Spawn<PickupGeneric>(&PickupManager::templatePickupGeneric, position, std::move(data),
                                std::move(onCollect));
}

// Takes charge of model: it goes to the new pickup, or is destroyed if none was made. The caller
// must not use it after a null result.
PickupGeneric* PickupManager::SpawnGenericPickup(engine::SceneObject* model, engine::Vector3 position,
                                                 OnPickup onCollect, const std::string& displayValue, float expiry,
                                                 Pickup::ExpiryMode expiryMode) {
    PickupGeneric* pickup = SpawnGenericPickup(position, std::move(onCollect), displayValue, expiry, expiryMode);
    if (pickup) pickup->SetModel(model, 1);
    else if (model) engine::Destroy(model);
    return pickup;
}

PickupCurrency* PickupManager::SpawnCurrencyPickup(engine::Vector3 position, CurrencyReference currency,
                                                   double amount, float expiry, Pickup::ExpiryMode expiryMode,
                                                   bool showAmountOnPlayerPickup) {
    engine::JsonNode data = BaseData(expiry, expiryMode);
    // These member names must match the ones PickupCurrency::OnStart reads, since a misspelt one
    // would silently read as empty, 0 or false.
    data["currency"] = currency.type;
    data["amount"] = amount;
    data["showAmountOnPlayerPickup"] = showAmountOnPlayerPickup;
    PickupCurrency* pickup =
        Spawn<PickupCurrency>(&PickupManager::templatePickupCurrency, position, std::move(data), nullptr);
    if (!pickup) return nullptr;
    const Currency* kind = currency.data();
    // The world model is copied only after the pickup is known to exist, so a failed spawn leaves
    // no stray copy. A currency without a world model keeps the template's look.
    if (kind && kind->worldModel) pickup->SetModel(engine::Instantiate(kind->worldModel.Get()), 1);
    return pickup;
}

PickupResource* PickupManager::SpawnResourcePickup(engine::SceneObject* model, engine::Vector3 position,
                                                   ResourceReference resource, int amount, bool showUI,
                                                   float expiry, Pickup::ExpiryMode expiryMode) {
    engine::JsonNode data = BaseData(expiry, expiryMode);
    data["resource"] = resource.type;
    data["amount"] = amount;
    data["showUI"] = showUI;
    PickupResource* pickup =
        Spawn<PickupResource>(&PickupManager::templatePickupResource, position, std::move(data), nullptr);
    if (pickup) pickup->SetModel(model, 1);
    else if (model) engine::Destroy(model);
    return pickup;
}

PickupResource* PickupManager::SpawnResourcePickup(engine::Vector3 position, ResourceReference resource, int amount,
                                                   bool showUI, float expiry, Pickup::ExpiryMode expiryMode) {
    // Without a manager the spawn is bound to fail, so no model is made for it; the call still
    // goes through with a null model so that Spawn gives its usual warning.
    if (!instance()) return SpawnResourcePickup(nullptr, position, resource, amount, showUI, expiry, expiryMode);
    return SpawnResourcePickup(ResourceUtility::SpawnResourceMainModel(resource), position, resource, amount,
                               showUI, expiry, expiryMode);
}

PickupItem* PickupManager::SpawnItemPickup(engine::Vector3 position, std::unique_ptr<GameItem> item, float expiry,
                                           Pickup::ExpiryMode expiryMode) {
    engine::JsonNode data = BaseData(expiry, expiryMode);
    // The type and contents are written out while item is still owned here, before the move
    // further down. The pickup rebuilds a second instance from them for its display, while the
    // original is kept for the collector. A null item is described by an empty type and "{}".
    data["item"] = item ? item->type : std::string();
    data["data"] = item ? item->SerializeJSON().dump() : std::string("{}");
    PickupItem* pickup = Spawn<PickupItem>(&PickupManager::templatePickupItem, position, std::move(data), nullptr);
    if (!pickup) return nullptr;
    // The item waits in the pickup until an inventory takes it.
    auto held = std::make_shared<std::unique_ptr<GameItem>>(std::move(item));
    pickup->giveItem = [held](GameCharacter* collector) {
        // With nothing held there is nothing to add, so the answer is true and the collection goes
        // on. This is the path of a pickup spawned with a null item.
        if (!*held) return true;
        EntityItemInventory* inventory = collector ? collector->itemInventory.Get() : nullptr;
        return inventory && inventory->AddItem(std::move(*held), -1);
    };
    return pickup;
}
