/*
 * Keeps the level of something that can be bought, prices it, sells it and stores it. LevelUp,
 * SetLevel and ResetLevel write the level first and raise the level event afterwards, so
 * subscribers see the new value. GetCost serves display and gives a number in every case, while
 * PriceToPay serves the sale and can refuse. AttemptToBuy joins the two sides: it fixes the price,
 * checks the money and the limit, raises the level and then charges the player.
 */
#include "framework/data/BasePurchaseble.h"

// Sections: fields and levels; prices; buying; JSON; texts; the twins.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/log/Debug.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(IPurchasable);
ENGINE_REGISTER(Tavik::Core::BasePurchasebleScriptable, Tavik::Core::BaseScriptableType, IPurchasable,
                Tavik::Core::IJsonSerializable);
ENGINE_REGISTER(Tavik::Core::BasePurchasebleComponent, Tavik::Core::BaseComponentType, IPurchasable,
                Tavik::Core::IJsonSerializable);

namespace Tavik::Core::detail {

// ---- Fields and levels ------------------------------------------------------------------

template <class TTypeBase>
void PurchasableBase<TTypeBase>::Fields(engine::FieldVisitor& v) {
    TTypeBase::Fields(v);
    v("rvMinLevel", rvMinLevel);
    v("currency", currency);
    v("costMode", costMode);
    v("costLevelOffset", costLevelOffset);
    v("costFunction", costFunction);
    v("presetCosts", presetCosts);
    v("setMaxLevel", setMaxLevel);
    v("_level", _level);
}

template <class TTypeBase>
void PurchasableBase<TTypeBase>::RaiseOnLevelChanged() {
    if (onLevelChanged.Count() > 0) onLevelChanged.Invoke();
}

// A preset list holds one price per step, so 4 prices are paid at levels 0 to 3 and the maximum
// level is 4.
template <class TTypeBase>
int PurchasableBase<TTypeBase>::maxLevel() const {
    if (costMode == CalculationMode::PRESET_VALUES) return static_cast<int>(presetCosts.size());
    return setMaxLevel;
}

template <class TTypeBase>
bool PurchasableBase<TTypeBase>::isMaxLevel() const {
    const int max = maxLevel();
    // A maximum of 0 or less means there is no limit, so such an item never counts as full.
    return max > 0 && level() >= max;
}

// Stops at the maximum: from level 8 with a maximum of 10, an amount of 5 gives 10 and still
// returns true. At the maximum already, it returns false and raises no event.
template <class TTypeBase>
bool PurchasableBase<TTypeBase>::LevelUp(int amount) {
    if (isMaxLevel()) return false;
    const int max = maxLevel();
    // Widened so a huge amount cannot overflow the level.
    long long next = static_cast<long long>(level()) + amount;
    if (max > 0 && next > max) next = max;
    next = std::clamp<long long>(next, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    level(static_cast<int>(next));
    RaiseOnLevelChanged();
    return true;
}

// Unlike LevelUp, this works at the maximum level too and raises the event even when the level
// stays the same. A negative maximum leaves only the lower bound of 0.
template <class TTypeBase>
void PurchasableBase<TTypeBase>::SetLevel(int value) {
    const int max = maxLevel();
    // Note the test is "below 0" here while isMaxLevel treats a maximum of 0 as none: with a
    // maximum of exactly 0 every level set this way is 0.
    level(max < 0 ? std::max(value, 0) : std::clamp(value, 0, max));
    RaiseOnLevelChanged();
}

template <class TTypeBase>
bool PurchasableBase<TTypeBase>::CheckCurrency() const {
    return !currency.type.empty() && currency.type != "NONE";
}

// ---- Prices -----------------------------------------------------------------------------

template <class TTypeBase>
double PurchasableBase<TTypeBase>::GetCost(std::optional<int> atLevel) const {
    // The cost at an index is the price of leaving that level for the next. costLevelOffset shifts
    // only the curve: at level 2 with an offset of 1, the preset list is read at index 2 and the
    // curve at 3. An index outside the list costs 0.
    const int index = atLevel.value_or(level());
    if (costMode == CalculationMode::PRESET_VALUES) {
        if (index >= 0 && static_cast<std::size_t>(index) < presetCosts.size()) {
            return presetCosts[static_cast<std::size_t>(index)];
        }
        return 0.0;
    }
    // Summed wide: a damaged saved level near the integer limit must not overflow.
    return costFunction.Evaluate(static_cast<float>(static_cast<long long>(index) + costLevelOffset));
}

// ---- Buying -----------------------------------------------------------------------------

template <class TTypeBase>
std::optional<double> PurchasableBase<TTypeBase>::PriceToPay(bool report) const {
    // No value means "not for sale", which differs from a price of 0. Preset prices cannot fail,
    // so this mode always gives a value.
    if (costMode == CalculationMode::PRESET_VALUES) return GetCost();
    const long long index = static_cast<long long>(level()) + costLevelOffset;
    engine::Result<double> price = costFunction.TryEvaluate(static_cast<float>(index));
    if (price.ok()) return price.value();
    // A curve that cannot give a price (an input missing) would otherwise sell the level for
    // nothing: the sale is refused instead.
    if (!report) return std::nullopt;
    engine::Debug::LogError("Purchasable \"" + this->type + "\": the price curve cannot be evaluated (" +
                            price.error() + "); the level is not for sale");
    return std::nullopt;
}

template <class TTypeBase>
bool PurchasableBase<TTypeBase>::canAffordPurchasebleItem() const {
    // Looks only at the money and the price; the level limit is tested separately in AttemptToBuy.
    // Without a currency record for the local player, nothing is affordable.
    CurrencyQuantity* money = currency.onLocalPlayer();
    if (!money) return false;
    // Asked every frame by buttons: the fault is reported by the purchase, not here.
    const std::optional<double> price = PriceToPay(false);
    return price && money->CanAfford(*price);
}

template <class TTypeBase>
void PurchasableBase<TTypeBase>::AttemptToBuy() {
    // Taken before LevelUp, because the price depends on the current level: read afterwards, it
    // would be the price of the following step.
    const std::optional<double> toPay = PriceToPay(true);
    if (!toPay) return;
    const double price = *toPay;
    CurrencyQuantity* money = currency.onLocalPlayer();
    // Each refusal here is silent and leaves both level and money untouched.
    if (!money || !money->CanAfford(price) || isMaxLevel()) return;
    LevelUp(1);
    // Looked up again: a level subscriber may have changed the player's book.
    if (CurrencyQuantity* stillThere = currency.onLocalPlayer()) stillThere->Add(-price, false, false);
}

// ---- JSON -------------------------------------------------------------------------------

engine::JsonNode PurchasableLevelRecord::SerializeJSON() {
    engine::JsonNode record = engine::JsonNode::object();
    record["level"] = level();
    return record;
}

// Data that is not an object, or has no numeric level, leaves the current level as it was.
void PurchasableLevelRecord::DeserializeJSON(const engine::JsonNode& data) {
    if (!data.is_object()) return;
    auto member = data.find("level");
    if (member == data.end() || !member->is_number()) return;
    if (member->is_number_integer()) {
        // Unsigned values are capped before the conversion to signed, since one above the signed
        // 64-bit range would turn negative and be clamped to the wrong end.
        const long long stored = member->is_number_unsigned()
                                     ? static_cast<long long>(std::min<unsigned long long>(
                                           member->get<unsigned long long>(),
                                           static_cast<unsigned long long>(std::numeric_limits<int>::max())))
                                     : member->get<long long>();
        level(static_cast<int>(
            std::clamp<long long>(stored, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
        return;
    }
    // A fractional or out-of-range number from a damaged save: the whole part, saturated.
    const double stored = member->get<double>();
    if (std::isnan(stored)) return;
    // 3.9 becomes 3, -2.5 becomes -2 and 1e12 becomes the largest int. The clamp must precede the
    // cast, because converting an out-of-range double to int is undefined.
    level(static_cast<int>(std::clamp(std::trunc(stored), static_cast<double>(std::numeric_limits<int>::min()),
                                      static_cast<double>(std::numeric_limits<int>::max()))));
}

// ---- Texts ------------------------------------------------------------------------------

template <class TTypeBase>
std::string PurchasableBase<TTypeBase>::PriceText(int atLevel) const {
    // Works on a copy, so resolving the currency cannot alter this purchasable's own reference.
    CurrencyReference reference = currency;
    if (!reference.data()) return "xxx";
    return reference.Format(GetCost(atLevel));
}

template <class TTypeBase>
std::string PurchasableBase<TTypeBase>::levelMaxPrice() const {
    const int max = maxLevel();
    if (!CurrencyReference(currency).data()) return "xxx";
    if (max <= 0) return "n/a";
    // The last step is bought one level below the maximum: with a maximum of 5, it is the price at
    // level 4.
    return PriceText(max - 1);
}

// The template bodies are defined in this file, so each base they are used with must be
// instantiated here.
template class PurchasableBase<BaseScriptableType>;
template class PurchasableBase<BaseComponentType>;

}  // namespace Tavik::Core::detail

// ---- The twins --------------------------------------------------------------------------

namespace Tavik::Core {

// The caller may suppress the event here, whereas the component version below raises it every
// time.
void BasePurchasebleScriptable::ResetLevel(bool callLevelChanged) {
    level(0);
    if (callLevelChanged) RaiseOnLevelChanged();
}

void BasePurchasebleComponent::ResetLevel() {
    level(0);
    RaiseOnLevelChanged();
}

}  // namespace Tavik::Core
