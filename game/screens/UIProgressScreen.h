#pragma once
// UIProgressScreen: the progress review. It shows when the review is entered and hides at
// every return to the menu; its continue button goes back to the menu with an interstitial.

#include "engine/core/Ref.h"
#include "framework/data/AdVariant.h"
#include "framework/ui/UIBaseScreen.h"

class UIProgressScreen : public UIBaseScreen {
public:
    static inline engine::Ref<UIProgressScreen> instance;

    Tavik::Ads::AdVariantReference i_Complete;

    void OnCreate() override;
    void OnClickContinue();

    void Fields(engine::FieldVisitor& v) override;
};
