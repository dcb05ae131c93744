/*
 * Keeps an entity's currency amounts in step with the currency database and saves the entity when
 * one changes. Initialize creates the entries and hooks each new one to CurrencyChanged, which
 * raises the inventory's event and then saves the owner. DeserializeJSON looks entries up without
 * creating them, so it has to run after Initialize. Flying-item animations are handed to
 * FrameworkEffects.
 */
#include "framework/data/EntityCurrencyInventory.h"

#include <utility>

#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/animation/FrameworkEffects.h"
#include "framework/data/CurrencyDatabase.h"

ENGINE_REGISTER(EntityCurrencyInventory, Tavik::Core::EntityModule);

void EntityCurrencyInventory::Initialize(Tavik::Core::Entity* entity) {
    BaseScriptableTypeInventoryEntityModule::Initialize(entity);
    Tavik::Components::CurrencyDatabase* database = Tavik::Components::CurrencyDatabase::instance();
    // Without a database no entries are created here, and DeserializeJSON then finds nothing to
    // fill for those currencies.
    if (!database) return;
    for (const engine::Ref<Currency>& entry : database->list) {
        const Currency* currency = entry.Get();
        if (!currency) continue;
        // A duplicate id shares the first entry (and its one subscription).
        const std::size_t before = contents().size();
        CurrencyQuantity& quantity = GetOrAddContent(CurrencyReference(currency->type));
        // Growth of the list is the sign of a new entry. Subscribing on every pass would make a
        // currency listed twice raise the event and save twice per change.
        if (contents().size() > before) quantity.onChanged.Add(this, [this] { CurrencyChanged(); });
    }
}

void EntityCurrencyInventory::DeserializeJSON(const engine::JsonNode& data) {
    if (!data.is_object()) return;
    for (const auto& [id, value] : data.items()) {
        // A member that is not a number is skipped on its own; the members after it still load.
        if (!value.is_number()) continue;
        if (CurrencyQuantity* entry = Get(id)) entry->Set(value.get<double>(), true, false);
    }
}

CurrencyQuantity* EntityCurrencyInventory::Get(std::string_view id) const {
    for (const auto& entry : contents())
        if (entry->reference().type == id) return entry.get();
    return nullptr;
}

void EntityCurrencyInventory::CurrencyChanged() {
    onContentsChanged.Invoke();
    SaveOwner();
}

double EntityCurrencyInventory::AddAmountWithFloatingText(CurrencyReference kind, double amount,
                                                          engine::Transform* animateFromPosition, bool playHaptics,
                                                          Callback callback, std::optional<int> animationAmount,
                                                          bool allowOverflow) {
    // The animation may end after this inventory is gone, so the closure holds a Ref to look it up
    // again instead of a bare this.
    engine::Ref<EntityCurrencyInventory> self(this);
    auto finish = [self, kind, amount, callback = std::move(callback)]() {
        // The caller's callback runs even when the inventory no longer exists. The Ref is read
        // after it, because the callback itself may destroy the inventory.
        if (callback) callback();
        EntityCurrencyInventory* inventory = self.Get();
        if (!inventory) return;
        if (engine::Transform* point = inventory->OwnerPoint())
            FrameworkEffects::MakeFloatingText(point->position() + engine::Vector3(0, 0.5f, 0), kind, amount);
    };
    return AddAmount(kind, amount, animateFromPosition, playHaptics, std::move(finish), animationAmount, allowOverflow);
}

// Draws the transfer only: the quantity is read for its kind and amount and is left unchanged.
void EntityCurrencyInventory::MakeTransferAnimation(const CurrencyQuantity& quantity, engine::Transform* fromPosition,
                                                    engine::Transform* toPosition, bool playHaptics,
                                                    Callback callback, Callback perItemCallback,
                                                    Timing perItemCallbackTiming, bool render) {
    FrameworkEffects::MakeCurrencyTransfer(quantity.reference(), quantity.amount(), fromPosition, toPosition,
                                           playHaptics, std::move(callback), std::move(perItemCallback),
                                           perItemCallbackTiming, render);
}
