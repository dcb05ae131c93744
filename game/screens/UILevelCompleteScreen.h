#pragma once
// UILevelCompleteScreen: pays the round's reward after the end sequence: one gem on a win, the
// round's money on a fail, multiplied by the dial's value when the player watches a rewarded
// video. Closing it counts the play, advances the level on a win, may show an interstitial
// after a failed round, and returns the game to the menu.
//
// Amounts shown are the product in single precision rounded half to even, written with group
// separators in the invariant culture.
//
// Main thread only.

#include "engine/core/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "framework/data/AdVariant.h"
#include "framework/ui/UIBaseScreen.h"
#include "game/core/GameEvents.h"
#include "game/screens/UIMoneySlider.h"

class HoleSkin;

class UILevelCompleteScreen : public UIBaseScreen {
public:
    engine::Ref<engine::SceneObject> failSetup;
    Tavik::Ads::AdVariantReference i_Complete;
    Tavik::Ads::AdVariantReference collectX2AdType;
    engine::Ref<engine::UIText> income;
    engine::Ref<engine::UIText> bonusIncome;
    engine::Ref<UIMoneySlider> moneySlider;
    engine::Ref<engine::SceneObject> winSetup;
    engine::Ref<engine::UIText> winGems;
    engine::Ref<engine::UIText> winBonusIncome;
    engine::Ref<UIMoneySlider> winMoneySlider;
    engine::Ref<engine::SceneObject> unlockSkinBox;
    double moneyEarned = 0.0;
    float gemsEarned = 0.0f;
    GameEvents::FinishState state = GameEvents::FinishState::WIN;
    // The two buttons: collect, and collect multiplied after a video.
    engine::Ref<engine::UIButton> collectButton;
    engine::Ref<engine::UIButton> collectX2Button;

    static inline engine::Ref<UILevelCompleteScreen> instance;
    static inline engine::Ref<HoleSkin> skinQueued;

    void OnCreate() override;
    using UIBaseScreen::Show;  // keeps the base overloads visible beside this one
    void Show(GameEvents::FinishState finishState);
    void test() { Show(GameEvents::FinishState::WIN); }
    void ProcessSkinUnlock();
    void OnClickCollect();
    void OnClickCollectX2();
    void Finish();
    void OnFrame() override;

    // "n0" of a whole amount in the invariant culture: 1,234.
    static std::string WholeAmount(double value);

    void Fields(engine::FieldVisitor& v) override;

private:
    void HideScreen();
};
