#pragma once
// UIBonusBundleScreen: the bonus offer (money and a sats reward for a rewarded video). While
// its panel is up the hole and the round timer stand still.

#include "engine/core/Ref.h"
#include "framework/ui/UIBaseScreen.h"

class UIBonusBundleScreen : public UIBaseScreen {
public:
    static inline engine::Ref<UIBonusBundleScreen> Instance;

    void OnCreate() override;
    // The screen exists and its panel is active.
    static bool IsOpen();
};
