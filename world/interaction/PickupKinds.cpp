// The four pickup kinds: currency, resource, item and generic.

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "engine/log/Debug.h"
#include "engine/math/Color.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "framework/data/CurrencyUtil.h"
#include "framework/data/EntityCurrencyInventory.h"
#include "framework/data/EntityResourceInventory.h"
#include "world/characters/GameCharacter.h"
#include "world/interaction/Pickup.h"
#include "world/items/EntityItemInventory.h"
#include "world/items/Item.h"
#include "world/items/ItemDatabase.h"
#include "world/items/UIItemDisplay.h"
#include "world/progression/BaseFXManager.h"

// Turns spawn data into four working pickups and carries out their collection. OnStart in each
// kind waits for StartPickup to agree, then reads members of the JSON in data and fills a label,
// icon or item display. Accepts turns away a collector without the matching inventory, and the
// currency and resource OnCollect then dereference that pointer untested, so Accepts has to come
// first. Arrival is raised from the callback of a flight, or at once where currency applied
// nothing or an item or generic pickup has no send target. Those callbacks hold an engine::Ref to
// the pickup and test it, since the pickup can be gone by then.
ENGINE_REGISTER(PickupCurrency, Pickup);
ENGINE_REGISTER(PickupResource, Pickup);
ENGINE_REGISTER(PickupItem, Pickup);
ENGINE_REGISTER(PickupGeneric, Pickup);

namespace {

// A text member of the spawn data, or empty.
std::string TextOf(const engine::JsonNode& data, const char* key) {
    if (!data.is_object() || !data.contains(key) || !data[key].is_string()) return {};
    return data[key].get<std::string>();
}

// A missing member, one of another type, or an infinite or NaN number all read as 0, so labels and
// inventories are not handed a non-finite amount.
double NumberOf(const engine::JsonNode& data, const char* key) {
    if (!data.is_object() || !data.contains(key) || !data[key].is_number()) return 0;
    const double value = data[key].get<double>();
    return std::isfinite(value) ? value : 0;
}

// Takes a real JSON boolean and nothing else: the number 1 or the text "true" reads as false, like
// a missing member.
bool BoolOf(const engine::JsonNode& data, const char* key) {
    return data.is_object() && data.contains(key) && data[key].is_boolean() && data[key].get<bool>();
}

void WarnMissingModule(const char* module) {
    engine::Debug::LogWarning(std::string("A pickup was not collected: the collector has no ") + module);
}

}  // namespace

// ---- PickupCurrency ---------------------------------------------------------------------

void PickupCurrency::Fields(engine::FieldVisitor& v) {
    Pickup::Fields(v);
    v("displayAmount", displayAmount);
    v("showAmountOnPlayerPickup", showAmountOnPlayerPickup);
}

void PickupCurrency::OnStart() {
    if (!StartPickup()) return;
    // These values come from data and replace whatever the template held, so a spawner must have
    // set data before the pickup starts.
    showAmountOnPlayerPickup = BoolOf(data, "showAmountOnPlayerPickup");
    amount = NumberOf(data, "amount");
    currency = CurrencyReference(TextOf(data, "currency"));
    if (engine::UIText* label = displayAmount.Get()) label->text = currency.Format(amount);
}

bool PickupCurrency::Accepts(GameCharacter* player) const {
    if (player && player->currencies) return true;
    // Warns only when there is a collector that lacks the module; a null player is refused
    // silently.
    if (player) WarnMissingModule("currencies");
    return false;
}

void PickupCurrency::OnCollect(GameCharacter* player, engine::Transform*) {
    // Hidden before the add, so the pickup is out of sight while its currency flies. The object
    // itself must live on until the callback or the zero case below destroys it.
    sceneObject()->SetActive(false);
    engine::Ref<PickupCurrency> self(this);
    engine::Ref<GameCharacter> receiver(player);
    // The kind, amount and text flag are copied into the callback, so the floating text can still
    // be shown after the pickup has gone. The text needs the receiver and the arrival needs the
    // pickup, and each is tested apart from the other.
    const CurrencyReference kind = currency;
    const double value = amount;
    const bool showText = showAmountOnPlayerPickup;
    const double applied = player->currencies->AddAmount(kind, value, transform(), false, [self, receiver, kind,
                                                                                           value, showText] {
        if (showText) {
            if (GameCharacter* at = receiver.Get())
                Tavik::Core::BaseFXManager::MakeFloatingText(at->positionAboveCharacter(), kind, value);
        }
        if (PickupCurrency* pickup = self.Get()) {
            pickup->RaiseArrival();
            engine::Destroy(pickup->sceneObject());
        }
    });
    isCollected = true;
    if (onPickup) onPickup(player);
    // Nothing applied means nothing flies: the pickup has arrived all the same.
    if (applied <= 0 && self) {
        RaiseArrival();
        engine::Destroy(sceneObject());
    }
}

void PickupCurrency::SetTextColor(engine::Color color) {
    if (engine::UIText* label = displayAmount.Get()) label->color = color;
}

// ---- PickupResource ---------------------------------------------------------------------

void PickupResource::Fields(engine::FieldVisitor& v) {
    Pickup::Fields(v);
    v("displayIcon", displayIcon);
    v("displayAmount", displayAmount);
}

void PickupResource::OnStart() {
    if (!StartPickup()) return;
    resource = ResourceReference(TextOf(data, "resource"));
    // Resources are counted in whole units, so an amount of 3.7 in the data becomes 3.
    amount = std::floor(NumberOf(data, "amount"));
    if (BoolOf(data, "showUI")) {
        if (engine::UIImage* icon = displayIcon.Get()) {
            if (Resource* kind = resource.data()) icon->sprite = kind->icon;
        }
        if (engine::UIText* label = displayAmount.Get()) label->text = "x " + CurrencyUtil::Format(amount, 2, "");
    } else if (engine::UIText* label = displayAmount.Get()) {
        // Without showUI the label's parent object is switched off, which hides what else sits
        // under that parent along with the amount.
        if (engine::SceneObject* holder = label->sceneObject()->parent()) holder->SetActive(false);
    }
}

bool PickupResource::Accepts(GameCharacter* player) const {
    if (player && player->resourceInventory) return true;
    if (player) WarnMissingModule("resource inventory");
    return false;
}

void PickupResource::OnCollect(GameCharacter* player, engine::Transform*) {
    EntityResourceInventory& backpack = *player->resourceInventory;
    // The flight's completion learns only after the add whether this collection emptied the
    // pickup; the add itself says what fitted.
    auto emptied = std::make_shared<bool>(false);
    // A partial collection also flies, and its callback must leave the pickup in the world. The
    // flag is shared with the callback because its value is settled after AddAmount has returned;
    // each collection makes its own flag, so a late flight from an earlier partial one still reads
    // false.
    engine::Ref<PickupResource> self(this);
    const double fits = backpack.AddAmount(resource, amount, transform(), true, [self, emptied] {
        PickupResource* pickup = self.Get();
        if (!pickup || !*emptied) return;
        pickup->RaiseArrival();
        engine::Destroy(pickup->sceneObject());
    });
    // Only what fitted is taken off. With 10 in the pickup and room for 4, amount becomes 6 and
    // the method returns: the pickup stays active and uncollected, onPickup is not called, and the
    // next collection offers the remaining 6.
    amount -= fits;
    if (amount > 0) return;
    *emptied = true;
    sceneObject()->SetActive(false);
    isCollected = true;
    if (onPickup) onPickup(player);
}

// ---- PickupItem -------------------------------------------------------------------------

PickupItem::PickupItem() = default;
PickupItem::~PickupItem() = default;

void PickupItem::Fields(engine::FieldVisitor& v) {
    Pickup::Fields(v);
    v("itemDisplay", itemDisplay);
}

void PickupItem::OnStart() {
    if (!StartPickup()) return;
    const std::string type = TextOf(data, "item");
    // This instance is built from the spawn data for the display and the floating name. What the
    // collector receives is decided by giveItem, so a failure here leaves the pickup without a
    // picture or name but does not by itself stop the collection.
    item = Tavik::ItemSystem::ItemDatabase::CreateInstance(type);
    if (!item) {
        engine::Debug::LogWarning("An item pickup names the unknown item type \"" + type + "\"");
    } else {
        // The last argument turns parse exceptions off, so bad text comes back as a discarded
        // value. Valid JSON that is not an object, such as an array, is rejected as well, and the
        // half-made item is dropped so that it is not displayed with default contents.
        engine::JsonNode saved = engine::JsonNode::parse(TextOf(data, "data"), nullptr, false);
        if (saved.is_discarded() || !saved.is_object()) {
            engine::Debug::LogWarning("An item pickup of \"" + type + "\" has unreadable item data");
            item.reset();
        } else {
            item->DeserializeJSON(saved);
        }
    }
    if (UIItemDisplay* display = itemDisplay.Get()) {
        if (item) display->Refresh(item.get());
    }
}

bool PickupItem::Accepts(GameCharacter* player) const {
    if (player && player->itemInventory) return true;
    if (player) WarnMissingModule("item inventory");
    return false;
}

void PickupItem::OnCollect(GameCharacter* player, engine::Transform* receivePosition) {
    // The item is handed over before anything else happens. A refusal returns with the pickup
    // unchanged, so it can be tried again; a pickup with no giveItem set goes straight on to the
    // collection.
    if (giveItem && !giveItem(player)) {
        engine::Debug::LogWarning("An item pickup was not collected: the item inventory is full");
        return;
    }
    Pickup::OnCollect(player, receivePosition);
    // Read after the base OnCollect, which has been given receivePosition by then.
    engine::Transform* target = sendTarget();
    if (!target) {
        // Collected where it lies: it has arrived, so completions added later run at once.
        RaiseArrival();
        return;
    }
    engine::Ref<PickupItem> self(this);
    PlayCollectAnimation(target, [self] {
        if (PickupItem* pickup = self.Get()) pickup->RaiseArrival();
    });
}

void PickupItem::PlayCollectAnimation(engine::Transform* target, Callback callback) {
    const engine::Vector3 at = transform()->position();
    Tavik::Core::BaseFXManager::MakeCollectStartEffect(at);
    if (item)
        Tavik::Core::BaseFXManager::MakeFloatingText(at + engine::Vector3{0, 1.5f, 0}, item->displayName(),
                                                     engine::Color{0, 1, 0, 1});
    // The given callback runs before the end effect. It may lead to the pickup being destroyed, so
    // the Ref is tested afterwards, before the position is read.
    engine::Ref<PickupItem> self(this);
    Pickup::PlayCollectAnimation(target, [self, callback = std::move(callback)] {
        if (callback) callback();
        if (PickupItem* pickup = self.Get())
            Tavik::Core::BaseFXManager::MakeCollectEndEffect(pickup->transform()->position());
    });
}

// ---- PickupGeneric ----------------------------------------------------------------------

void PickupGeneric::Fields(engine::FieldVisitor& v) {
    Pickup::Fields(v);
    v("displayValue", displayValue);
}

void PickupGeneric::OnStart() {
    if (!StartPickup()) return;
    // Without a text "value" the label keeps the text it has in the template.
    if (data.is_object() && data.contains("value") && data["value"].is_string()) {
        if (engine::UIText* label = displayValue.Get()) label->text = data["value"].get<std::string>();
    }
}

void PickupGeneric::OnCollect(GameCharacter* player, engine::Transform* receivePosition) {
    Pickup::OnCollect(player, receivePosition);
    engine::Transform* target = sendTarget();
    if (!target) {
        RaiseArrival();  // collected where it lies
        return;
    }
    // A sent pickup flies to the character and leaves the world once it is there.
    engine::Ref<PickupGeneric> self(this);
    // Arrival is raised before the destroy, while the pickup still exists for whoever listens.
    // With no target the object is left in the scene, as only this callback destroys it here.
    PlayCollectAnimation(target, [self] {
        PickupGeneric* pickup = self.Get();
        if (!pickup) return;
        pickup->RaiseArrival();
        engine::Destroy(pickup->sceneObject());
    });
}
