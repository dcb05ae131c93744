#pragma once
// UIBonusBundleScreen: the bonus offer (money and a sats reward for a rewarded video). While
// its panel is up the hole and the round timer stand still. A watched video pays 40 to 299
// money and asks the reward backend for sats; a declined one changes nothing.

#include <functional>

#include "engine/core/Ref.h"
#include "framework/data/AdVariant.h"
#include "framework/ui/UIBaseScreen.h"

class UIBonusBundleScreen : public UIBaseScreen {
public:
    static inline engine::Ref<UIBonusBundleScreen> Instance;
    static constexpr int kMinMoney = 40;
    static constexpr int kMaxMoney = 299;

    void OnCreate() override;
    void BTNOnClaimReward();
    // The screen exists and its panel is active.
    static bool IsOpen();
    // The money a watched video pays: kMinMoney + pick(n) for the n whole numbers from
    // kMinMoney to kMaxMoney; `pick(n)` gives an index in [0, n).
    static int BonusMoney(const std::function<int(int)>& pick);

private:
    void PayBonus();
    Tavik::Ads::AdVariantReference placement_{"RV_BONUSCOLLECT"};
};
