/*
 * Turns a purchasable's level into an effect value and its display texts. The level plus the boost
 * gives the index at which GetAffect reads either the preset list or the growth function, and the
 * text methods wrap that number in what AffectDecoration supplies. Nothing is cached, so a new
 * level or boost shows at the next call.
 */
#include "framework/data/AffectingPurchasable.h"

#include <algorithm>
#include <limits>

#include "engine/math/Mathf.h"
#include "engine/text/NumberText.h"

namespace Tavik::Core::detail {

template <class TPurchasableBase>
void AffectingPurchasable<TPurchasableBase>::Fields(engine::FieldVisitor& v) {
    TPurchasableBase::Fields(v);
    v("affectMode", affectMode);
    v("affectLevelOffset", affectLevelOffset);
    v("affectFunction", affectFunction);
    v("presetAffects", presetAffects);
    v("_levelBoost", _levelBoost);
}

template <class TPurchasableBase>
bool AffectingPurchasable<TPurchasableBase>::hasPresetValue() const {
    return affectMode == CalculationMode::PRESET_VALUES || this->costMode == CalculationMode::PRESET_VALUES;
}

// With 5 preset costs and 3 preset affects the maximum is 3, and setMaxLevel counts only when
// neither list is in use. An empty list in use gives 0, which isMaxLevel takes as no limit.
template <class TPurchasableBase>
int AffectingPurchasable<TPurchasableBase>::maxLevel() const {
    const bool presetCosts = this->costMode == CalculationMode::PRESET_VALUES;
    const bool presetAffectsUsed = affectMode == CalculationMode::PRESET_VALUES;
    const int costs = static_cast<int>(this->presetCosts.size());
    const int affects = static_cast<int>(presetAffects.size());
    if (presetCosts && presetAffectsUsed) return std::min(costs, affects);
    if (presetCosts) return costs;
    if (presetAffectsUsed) return affects;
    return this->setMaxLevel;
}

template <class TPurchasableBase>
int AffectingPurchasable<TPurchasableBase>::affectLevel() const {
    // Summed wide: a damaged saved level near the integer limit must not overflow.
    const long long sum = static_cast<long long>(this->level()) + levelBoost();
    return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

template <class TPurchasableBase>
double AffectingPurchasable<TPurchasableBase>::GetAffect(std::optional<int> atLevel) const {
    // An explicit level is used as given, without the boost. affectLevelOffset shifts only the
    // curve: at level 2 with boost 1 and offset 1, the preset list is read at index 3 and the
    // curve at 4.
    const int index = atLevel.value_or(affectLevel());
    if (affectMode == CalculationMode::PRESET_VALUES) {
        if (index >= 0 && static_cast<std::size_t>(index) < presetAffects.size()) {
            return static_cast<double>(presetAffects[static_cast<std::size_t>(index)]);
        }
        return 0.0;
    }
    return affectFunction.Evaluate(static_cast<float>(static_cast<long long>(index) + affectLevelOffset));
}

template <class TPurchasableBase>
std::string AffectingPurchasable<TPurchasableBase>::GetAffectString(std::optional<int> atLevel) const {
    std::string prefix;
    std::string suffix;
    if (!AffectDecoration(prefix, suffix)) return std::string();
    return prefix + engine::ToString(GetAffect(atLevel)) + suffix;
}

template <class TPurchasableBase>
std::string AffectingPurchasable<TPurchasableBase>::GetNextAffectDifferenceString() const {
    const double difference = GetNextAffect() - GetAffect();
    // Adding 0 turns a rounded -0 into 0, so a tiny drop never shows as "-0".
    const double rounded = engine::Mathf::Round(difference * 100.0) / 100.0 + 0.0;
    std::string prefix;
    std::string suffix;
    if (!AffectDecoration(prefix, suffix)) return std::string();
    return prefix + engine::ToString(rounded) + suffix;
}

template <class TPurchasableBase>
void AffectingPurchasable<TPurchasableBase>::SetLevelBoost(int numBoostLevels) {
    // Stored before the event, so subscribers that read the affect already get the boosted value.
    levelBoost(numBoostLevels);
    this->RaiseOnLevelChanged();
}

// The method bodies live in this file and the header declares these instantiations extern, so a
// further base needs a line in both places.
template class AffectingPurchasable<BasePurchasebleScriptable>;
template class AffectingPurchasable<BasePurchasebleComponent>;

}  // namespace Tavik::Core::detail
