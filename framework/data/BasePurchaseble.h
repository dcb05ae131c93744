#pragma once
// The twin purchasable bases: BasePurchasebleScriptable (a data asset) and
// BasePurchasebleComponent (a scene component), with the same fields and rules.
//
// Sections:
//   1. detail::PurchasableLevelRecord (the level record's JSON operations)
//   2. detail::PurchasableTypeBase<TTypeBase> (the item-type base's JSON, sealed empty)
//   3. detail::PurchasableBase<TTypeBase> (everything the twins share)
//   4. BasePurchasebleScriptable
//   5. BasePurchasebleComponent
//
// Prices come from a growth function of the level (CALCULATED) or from a list of preset
// prices (PRESET_VALUES), which then also fixes the maximum level: the price of level index
// i is what going from level i to i + 1 costs, so n preset prices allow levels 0 to n.
//
// Saved record: {"level":3}. Nothing here saves by itself; the owner decides when.
//
// A purchasable has two JSON forms, each with operations of its own:
//   - the level record, {"level":n}: SerializeJSON and DeserializeJSON of the purchasable's
//     own class, and of the IJsonSerializable that entity modules and stat upgrades are saved
//     through (PurchasableLevelRecord, below);
//   - the item-type form of BaseScriptableType and BaseComponentType, which for a purchasable
//     is always the empty object and restores nothing. Whoever reaches a purchasable as a plain
//     item type (a type database does) neither reads nor writes its level.
// The two forms are separate operations of the same names in sibling bases, so neither
// replaces the other; the caller's view decides which one runs. The item-type form is sealed
// (final): a subclass that tried to override the level record by name would override the
// item-type form too, and fails to compile instead. A subclass that keeps its level elsewhere
// overrides `level` (the hole skins do); the record follows it.
//
// Main thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/types/Fields.h"
#include "framework/data/BaseComponentType.h"
#include "framework/data/BaseScriptableType.h"
#include "framework/data/Currency.h"
#include "framework/data/GrowthFunction.h"
#include "framework/data/IPurchasable.h"
#include "framework/persistence/IJsonSerializable.h"

namespace Tavik::Core {

namespace detail {

// ---- 1. PurchasableLevelRecord ----------------------------------------------------------

// The level record. IJsonSerializable is a virtual base here, shared with the other interfaces
// a purchasable may be saved through (IEntityModule, IStatUpgrade), so all of them reach these
// operations.
class PurchasableLevelRecord : public virtual IJsonSerializable {
public:
    // {"level": level}.
    engine::JsonNode SerializeJSON() override;
    // Takes a "level" number when there is one; no event and no clamping. A number that is no
    // whole number or lies outside the int range (a damaged save) gives its whole part,
    // saturated; anything else leaves the level as it is.
    void DeserializeJSON(const engine::JsonNode& data) override;

    virtual int level() const = 0;
    virtual void level(int value) = 0;
};

// ---- 2. PurchasableTypeBase -------------------------------------------------------------

// The item-type base with its JSON operations sealed as the empty form.
template <class TTypeBase>
class PurchasableTypeBase : public TTypeBase {
public:
    engine::JsonNode SerializeJSON() final { return engine::JsonNode::object(); }
    void DeserializeJSON(const engine::JsonNode&) final {}
};

// ---- 3. PurchasableBase -----------------------------------------------------------------

template <class TTypeBase>
class PurchasableBase : public PurchasableTypeBase<TTypeBase>, public PurchasableLevelRecord, public virtual IPurchasable {
public:
    enum class CalculationMode : std::int32_t { CALCULATED = 0, PRESET_VALUES = 1 };
    friend std::span<const engine::EnumEntry> EnumNamesOf(CalculationMode) {
        static constexpr engine::EnumEntry names[] = {{"CALCULATED", 0}, {"PRESET_VALUES", 1}};
        return names;
    }

    engine::Event<> onLevelChanged;
    // The lowest current level at which a rewarded video may be offered in place of paying.
    std::int32_t rvMinLevel = 1;
    CurrencyReference currency;
    CalculationMode costMode = CalculationMode::CALCULATED;
    // Added to the level index before the price curve is evaluated.
    std::int32_t costLevelOffset = 0;
    GrowthFunctionReference costFunction;
    std::vector<double> presetCosts;
    // The maximum level in CALCULATED mode; 0 or less means none.
    std::int32_t setMaxLevel = -1;

    void Fields(engine::FieldVisitor& v) override;

    // ---- IPurchasable
    engine::Event<>& levelChanged() final { return onLevelChanged; }
    void RaiseOnLevelChanged() override;
    const CurrencyReference& purchaseCurrency() const override { return currency; }
    bool isPurchased() const override { return level() > 0; }
    bool isMaxLevel() const override;
    int currentLevel() const final { return level(); }
    int maxLevel() const override;
    double purchaseCost() const override { return GetCost(); }
    bool canBuyPurchasebleItem() const override { return !isMaxLevel(); }
    bool canOfferRVPurchasebleItem() const override { return level() >= rvMinLevel; }
    void BuyPurchaseableItem() override { LevelUp(1); }

    // The currency id names something (neither empty nor "NONE").
    virtual bool CheckCurrency() const;
    virtual bool hasPresetValue() const { return costMode == CalculationMode::PRESET_VALUES; }
    int level() const override { return _level; }
    void level(int value) override { _level = value; }
    // Pays from the local player and levels up when the player can afford the price and the
    // item is not at its maximum; otherwise nothing happens. The level subscribers run before
    // the money is taken. A price curve that cannot be evaluated (an input missing) refuses the
    // sale rather than give the level away.
    virtual void AttemptToBuy();
    // Adds levels, capped at a maximum above 0; false (and nothing changes) at the maximum.
    virtual bool LevelUp(int amount = 1);
    // The price of the next level from `atLevel` (default: the current level). A preset index
    // outside the list, and a missing curve, price the level at 0.
    virtual double GetCost(std::optional<int> atLevel = std::nullopt) const;
    // Clamps to 0..maxLevel (only to 0 and up when maxLevel < 0), sets, raises.
    virtual void SetLevel(int value);
    // The local player's quantity of the currency can afford the current price; false before
    // a player exists, and while the price curve cannot be evaluated.
    virtual bool canAffordPurchasebleItem() const;

    // Reached through this class (or any below it), the JSON operations are the level record's.
    using PurchasableLevelRecord::DeserializeJSON;
    using PurchasableLevelRecord::SerializeJSON;

    // Price texts for designers: "xxx" while the currency names no currency.
    std::string unlockPrice() const { return PriceText(0); }
    std::string level1Price() const { return PriceText(1); }
    std::string level2Price() const { return PriceText(2); }
    std::string level3Price() const { return PriceText(3); }
    std::string level4Price() const { return PriceText(4); }
    std::string level5Price() const { return PriceText(5); }
    // "n/a" without a maximum.
    std::string levelMaxPrice() const;

protected:
    std::string PriceText(int atLevel) const;
    // The price of the current level as a sale needs it: none (with an error logged) when the
    // price curve cannot be evaluated, where GetCost would give 0.
    std::optional<double> PriceToPay(bool report) const;

    std::int32_t _level = 0;
};

extern template class PurchasableBase<BaseScriptableType>;
extern template class PurchasableBase<BaseComponentType>;

}  // namespace detail

// ---- 4. BasePurchasebleScriptable -------------------------------------------------------

class BasePurchasebleScriptable : public detail::PurchasableBase<BaseScriptableType> {
public:
    // Level 0; the event only on request, since an asset reset usually happens while loading.
    virtual void ResetLevel(bool callLevelChanged = false);
};

// ---- 5. BasePurchasebleComponent --------------------------------------------------------

class BasePurchasebleComponent : public detail::PurchasableBase<BaseComponentType> {
public:
    // Level 0, then the event.
    virtual void ResetLevel();
};

}  // namespace Tavik::Core
