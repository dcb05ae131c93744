#pragma once
// The small guides and offers around the menu.
//
// Sections:
//   1. ScreenFTUE: the one-time intro panel
//   2. UIPreGameTip: the pre-round tip screen
//   3. UIStartScreen: the game's start screen
//   4. UIAutoClickOffer: the timed "AutoClick" offer
//
// Main thread only.

#include <string>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "framework/data/AdVariant.h"
#include "framework/ui/BaseUIStartScreen.h"
#include "framework/ui/UIBaseScreen.h"

// ---- 1. ScreenFTUE ------------------------------------------------------------------------

// Shown once per install until its button is pressed; the answer is the plain preference
// "Level1.FTUE", written to storage at once.
class ScreenFTUE : public UIBaseScreen {
public:
    static constexpr const char* kPreferenceKey = "Level1.FTUE";

    static bool hasCompletedFTUE();
    static void SetHasCompletedFTUE(bool value);

    void OnCreate() override;
    void OnClickFTUEButton();
};

// ---- 2. UIPreGameTip ----------------------------------------------------------------------

// A plain screen; its tips are scene data.
class UIPreGameTip : public UIBaseScreen {
public:
    static inline engine::Ref<UIPreGameTip> instance;

    void OnCreate() override;
    using UIBaseScreen::Show;
    void Show() override;
};

// ---- 3. UIStartScreen ---------------------------------------------------------------------

// The framework's start screen as it stands: its start button starts the round.
class UIStartScreen : public Tavik::UI::BaseUIStartScreen {
public:
    void OnClickStart() override;
};

// ---- 4. UIAutoClickOffer ------------------------------------------------------------------

// Offers more time of a timed booster for a rewarded video. It hides while the booster runs
// and shows again when it expires. An id that names no timed booster is a content error: the
// offer logs a warning, stays hidden, and its button does nothing.
class UIAutoClickOffer : public engine::Component {
public:
    std::string id = "AutoClick";
    double timeToAdd = 60.0;
    Tavik::Ads::AdVariantReference adType;

    // Whether the booster was found at start.
    bool hasUpgrade() const { return hasUpgrade_; }

    void OnStart() override;
    void OnClick();
    void Show();
    void Hide();

    void Fields(engine::FieldVisitor& v) override;

private:
    bool hasUpgrade_ = false;
};
