#pragma once
// detail::AffectingPurchasable<TPurchasableBase>: a purchasable whose level also yields an
// effect value, the "affect" (how much faster, bigger or longer something becomes). The base
// of Upgrade and of both stat upgrades.
//
// The affect comes from a growth function of the level (CALCULATED) or from a list of preset
// affects (PRESET_VALUES). It is computed on every call from the level plus `levelBoost`
// (extra levels granted for the affect only; prices keep using the level) and is never stored.
// The boost is not saved: whoever grants boost levels sets them again after a start.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/data/BasePurchaseble.h"
#include "framework/data/GrowthFunction.h"

namespace Tavik::Core::detail {

template <class TPurchasableBase>
class AffectingPurchasable : public TPurchasableBase {
public:
    using CalculationMode = typename TPurchasableBase::CalculationMode;

    CalculationMode affectMode = CalculationMode::CALCULATED;
    // Added to the level index before the affect curve is evaluated.
    std::int32_t affectLevelOffset = 0;
    GrowthFunctionReference affectFunction;
    std::vector<float> presetAffects;

    void Fields(engine::FieldVisitor& v) override;

    // Costs or affects come from a preset list.
    bool hasPresetValue() const override;
    // With preset lists, the shorter list that applies fixes the maximum.
    int maxLevel() const override;

    virtual int levelBoost() const { return _levelBoost; }
    virtual void levelBoost(int value) { _levelBoost = value; }
    // The level the affect is read at: level + levelBoost.
    virtual int affectLevel() const;
    // The affect at `atLevel` (default affectLevel). A missing curve or a preset index
    // outside the list gives 0.
    virtual double GetAffect(std::optional<int> atLevel = std::nullopt) const;
    virtual double GetNextAffect() const { return GetAffect(affectLevel() + 1); }
    virtual double GetAffectAsPercentage() const { return GetAffect() / 100.0; }
    virtual double GetNextAffectAsPercentage() const { return GetNextAffect() / 100.0; }
    // The decorated affect in the current culture's general number format, not rounded.
    virtual std::string GetAffectString(std::optional<int> atLevel = std::nullopt) const;
    // The decorated difference between the next and the current affect, rounded to two
    // decimals (halves to even).
    virtual std::string GetNextAffectDifferenceString() const;
    // Sets the boost, then raises the level event (also when the boost did not change).
    virtual void SetLevelBoost(int numBoostLevels);

    // Affect texts for designers at raw level indices (no boost).
    std::string unlockAffect() const { return GetAffectString(0); }
    std::string level1Affect() const { return GetAffectString(1); }
    std::string level2Affect() const { return GetAffectString(2); }
    std::string level3Affect() const { return GetAffectString(3); }
    std::string level4Affect() const { return GetAffectString(4); }
    std::string level5Affect() const { return GetAffectString(5); }

protected:
    // The text around an affect value; false when there is none to write (the texts are then
    // empty).
    virtual bool AffectDecoration(std::string& prefix, std::string& suffix) const = 0;

    std::int32_t _levelBoost = 0;
};

extern template class AffectingPurchasable<BasePurchasebleScriptable>;
extern template class AffectingPurchasable<BasePurchasebleComponent>;

}  // namespace Tavik::Core::detail
