#pragma once
// EntityCurrencyInventory: a character's currencies, one entry per currency of the currency
// database, saved under "currencies" as {"money": 1250, "gems": 3}.
//
// Every entry saves the owner whenever it changes, also when it is changed directly (a price
// paid from Currency::playerMoney()), so a change through the module itself saves twice.
// Saves asked for while the owner loads are held back by the owner until its whole record is
// in, so loading never writes a partly loaded record.

#include <optional>
#include <string>
#include <string_view>

#include "framework/data/BaseScriptableTypeInventoryEntityModule.h"
#include "framework/data/Currency.h"

class EntityCurrencyInventory
    : public Tavik::Core::BaseScriptableTypeInventoryEntityModule<Currency, CurrencyReference, CurrencyQuantity> {
public:
    std::string saveKey() override { return "currencies"; }
    // One zero entry per currency of the database, in its order.
    void Initialize(Tavik::Core::Entity* entity) override;
    // Each saved member sets its currency's entry (rounded up, not clamped); members naming no
    // currency of the database are dropped. The displayed book is left as it is.
    void DeserializeJSON(const engine::JsonNode& data) override;

    // The first entry with exactly this id; null when none.
    CurrencyQuantity* Get(std::string_view id) const;
    // The entries of the conventional ids, looked up each time (null when the database has no
    // such currency), so a cleared entry is never reached through a stale pointer.
    CurrencyQuantity* money() const { return Get("money"); }
    CurrencyQuantity* gems() const { return Get("gems"); }
    CurrencyQuantity* energy() const { return Get("energy"); }

    // A real amount changed: raise onContentsChanged and save the owner.
    void CurrencyChanged();

    // The animated add whose end also shows the requested amount as a floating text half a
    // unit above the owner's transfer point.
    double AddAmountWithFloatingText(CurrencyReference kind, double amount, engine::Transform* animateFromPosition,
                                     bool playHaptics, Callback callback = nullptr,
                                     std::optional<int> animationAmount = std::nullopt, bool allowOverflow = false);

    void MakeTransferAnimation(const CurrencyQuantity& quantity, engine::Transform* fromPosition,
                               engine::Transform* toPosition, bool playHaptics, Callback callback,
                               Callback perItemCallback, Timing perItemCallbackTiming, bool render) override;
};
