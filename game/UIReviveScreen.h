#pragma once
// UIReviveScreen: the revive offer shown 1.5 s after the round timer ran out (from the first
// revive level on). The round's timer shows it and the hole hides it at once when the last
// object falls in while it is up.

#include "engine/core/Ref.h"
#include "framework/ui/UIBaseScreen.h"

class UIReviveScreen : public UIBaseScreen {
public:
    static inline engine::Ref<UIReviveScreen> instance;

    void OnCreate() override;
    // The panel is up.
    static bool IsShowing();
};
