#pragma once
// UILevelCompleteScreen: pays the round's reward after the end sequence: one gem on a win, the
// round's money on a fail, multiplied by the dial's value when the player watches a rewarded
// video. Closing it counts the play, advances the level on a win, may show an interstitial
// after a failed round, and returns the game to the menu.
//
// It also counts the round for every skin and shows the progress of the next skin to unlock:
// the silhouette over its icon shrinks and the percent label counts from the progress before
// this round to the progress after it over one second. A skin whose count this round reaches
// reads "Unlocked" at once, and is queued for the level map's offer when the fill has run.
//
// Amounts shown are the product in single precision rounded half to even, written with group
// separators in the invariant culture.
//
// Main thread only.

#include "engine/core/Ref.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIImage.h"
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
    // Played each time the screen shows; the coins only on a win. The coins are a particle
    // system on the interface, as the engine draws interface particles.
    engine::Ref<engine::ParticleSystem> confetti;
    engine::Ref<engine::ParticleSystem> coinsPE;
    engine::Ref<engine::SceneObject> unlockSkinBox;
    engine::Ref<engine::UIText> skinTitle;
    engine::Ref<engine::UIText> skinUnlockPercent;
    engine::Ref<engine::UIImage> skinIcon;
    // Covers the part of the icon still to unlock: its fill is 1 - progress.
    engine::Ref<engine::UIImage> skinIconSilhouette;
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
    // Counts the round for every skin while one is still locked, and shows that skin's
    // progress; with every skin owned or buyable the box hides and no count changes.
    void ProcessSkinUnlock();
    // The skin the box shows (the one its icon pictures) since the last Show; null when the
    // box is hidden.
    HoleSkin* skinShown() const { return skinShown_.Get(); }
    void OnClickCollect();
    void OnClickCollectX2();
    void Finish();
    void OnFrame() override;

    // "n0" of a whole amount in the invariant culture: 1,234.
    static std::string WholeAmount(double value);
    // A progress of 0..1 as the box's label shows it: 0.8 -> "80%" (halves to even).
    static std::string PercentText(float progress);

    void Fields(engine::FieldVisitor& v) override;

private:
    void HideScreen();
    void ShowSkinProgress(float progress);

    engine::Ref<HoleSkin> skinShown_;
};
