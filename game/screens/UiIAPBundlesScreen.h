#pragma once
// UiIAPBundlesScreen: the screen that holds the in-app bundle tiles (UIBundleDisplay). The
// shipped scene has none: no store completes a purchase.

#include "engine/core/Ref.h"
#include "framework/ui/UIBaseScreen.h"

class UiIAPBundlesScreen : public UIBaseScreen {
public:
    static inline engine::Ref<UiIAPBundlesScreen> instance;

    void OnCreate() override;
    void Show() override;
};
