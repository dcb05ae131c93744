// The first-time guides on the game's scene, played through the scripted pointer: the upgrade
// walkthrough on the second level (its money top-up, its overlay's touch filter, its steps and
// its end), the upgrade labels, and the intro panel.

#include <gtest/gtest.h>

#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TouchFilter.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "framework/data/BaseScriptableTypeQuantity.h"
#include "framework/data/Currency.h"
#include "framework/persistence/Database.h"
#include "framework/ui/UIPurchaseableButton.h"
#include "game/core/FXManager.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/content/LevelDatabase.h"
#include "game/play/PlayerCharacter.h"
#include "game/screens/UIMainScreen.h"
#include "game/screens/UITipScreens.h"
#include "game/screens/UIUpgradeFTUE.h"
#include "game/screens/UIUpgradeTitle.h"
#include "tests/game/GameSceneFixture.h"

namespace {

engine::Vector2 MiddleOf(engine::SceneObject* object) {
    const engine::Rect r = static_cast<engine::RectTransform*>(object->transform())->worldRect();
    return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

class UIUpgradeFTUETest : public GameSceneFixture {
protected:
    void Tap(engine::Vector2 at) {
        input.Tap(at);
        engine.RunUntil([this] { return input.IsIdle(); }, 100, kFrame);
        Frames(2);
    }
    // A press held on the playfield, as a thumb starting the round.
    void PressPlayfield() {
        input.Press(pressPoint);
        Frames(5);
        input.Release();
        Frames(2);
    }
    UIUpgradeFTUE& walkthrough() { return *UIUpgradeFTUE::instance; }
    engine::SceneObject* area(int step) { return walkthrough().ftues[step].area.Get(); }
    static Upgrade& upgrade(int step) {
        GameManager& m = *GameManager::instance();
        return *(step == 0 ? m.speedUpgrade : step == 1 ? m.timeUpgrade : m.sizeUpgrade).Get();
    }
    static double PriceOfOneOfEach() { return upgrade(0).GetCost() + upgrade(1).GetCost() + upgrade(2).GetCost(); }
    static int Saved() { return Tavik::Core::Database::Read<int>("ftue", "upgrades", "0"); }
    // Back to the menu as after a round, which starts the walkthrough again when it is not done.
    void BackToMenu() {
        GameEvents::state = GameEvents::State::COMPLETE;
        GameEvents::EnterReset(false);
        Frames(2);
    }
};

TEST_F(UIUpgradeFTUETest, FromAFreshStoreTheStepsAreFollowedThroughTheTouchFilterToTheEnd) {
    LoadScene(1);
    UIMainScreen& menu = *UIMainScreen::instance;
    ASSERT_TRUE(walkthrough().showingFTUE);
    EXPECT_TRUE(walkthrough().panel->activeSelf());
    EXPECT_EQ(walkthrough().currentStep, 0);
    EXPECT_DOUBLE_EQ(PriceOfOneOfEach(), 40.0 + 40.0 + 60.0);
    EXPECT_DOUBLE_EQ(Currency::playerMoney()->amount(), PriceOfOneOfEach());
    const engine::Ref<UIPurchaseableButton>* buttons[] = {&menu.speedUpgrade, &menu.timeUpgrade, &menu.sizeUpgrade};

    // Off the step's area nothing is reached: not the other upgrades, not the playfield.
    Tap(MiddleOf((*buttons[1])->sceneObject()));
    Tap(MiddleOf((*buttons[2])->sceneObject()));
    PressPlayfield();
    EXPECT_EQ(GameEvents::state, GameEvents::State::MENU);
    EXPECT_EQ(upgrade(1).level(), 0);
    EXPECT_EQ(upgrade(2).level(), 0);
    EXPECT_EQ(walkthrough().currentStep, 0);

    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(walkthrough().currentStep, step);
        EXPECT_TRUE(area(step)->activeSelf());
        EXPECT_TRUE(walkthrough().ftues[step].hand->activeSelf());
        for (int other = 0; other < 3; ++other) {
            if (other != step) {
                EXPECT_FALSE(area(other)->activeSelf());
            }
        }
        EXPECT_EQ(walkthrough().unmaskRaycast->target.Get(), area(step));
        EXPECT_EQ(Saved(), 0);
        Tap(MiddleOf(area(step)));
        EXPECT_EQ(upgrade(step).level(), 1);
    }
    EXPECT_FALSE(walkthrough().showingFTUE);
    EXPECT_FALSE(walkthrough().panel->activeSelf());
    EXPECT_EQ(Saved(), 1);
    EXPECT_DOUBLE_EQ(Currency::playerMoney()->amount(), 0.0);

    PressPlayfield();
    EXPECT_EQ(GameEvents::state, GameEvents::State::PLAYING);
    // Done is done: no top-up and no overlay at the next menu of the level.
    BackToMenu();
    EXPECT_FALSE(walkthrough().showingFTUE);
    EXPECT_DOUBLE_EQ(Currency::playerMoney()->amount(), 0.0);
}

TEST_F(UIUpgradeFTUETest, UntilDoneEveryMenuOfTheLevelStartsItAgainAndTopsTheMoneyUpWhenShort) {
    LoadScene(1);
    Tap(MiddleOf(area(0)));
    ASSERT_EQ(walkthrough().currentStep, 1);
    // Left after the speed step: the next menu of the level starts over, and the money that
    // remains (one time and one size upgrade) is short of the speed upgrade's second level.
    BackToMenu();
    EXPECT_EQ(walkthrough().currentStep, 0);
    EXPECT_DOUBLE_EQ(PriceOfOneOfEach(), 80.0 + 40.0 + 60.0);
    EXPECT_DOUBLE_EQ(Currency::playerMoney()->amount(), PriceOfOneOfEach());
    // With enough money the money is left alone.
    Currency::playerMoney()->Set(1000);
    BackToMenu();
    EXPECT_DOUBLE_EQ(Currency::playerMoney()->amount(), 1000.0);
    EXPECT_EQ(walkthrough().currentStep, 0);
    // Not on another level.
    Currency::playerMoney()->Set(0);
    walkthrough().HideFTUE();
    LevelDatabase::SetCurrentLevelIndex(2);
    BackToMenu();
    EXPECT_FALSE(walkthrough().showingFTUE);
    EXPECT_DOUBLE_EQ(Currency::playerMoney()->amount(), 0.0);
}

TEST_F(UIUpgradeFTUETest, TheSizeUpgradeBoughtFirstFinishesItAtOnce) {
    LoadScene(1);
    ASSERT_EQ(walkthrough().currentStep, 0);
    // Bought from elsewhere than the pointed button (a video, another screen).
    UIMainScreen::instance->sizeUpgrade->CompletePurchase();
    Frames(1);
    EXPECT_FALSE(walkthrough().showingFTUE);
    EXPECT_FALSE(walkthrough().panel->activeSelf());
    EXPECT_EQ(Saved(), 1);
}

TEST_F(UIUpgradeFTUETest, ALabelShowsTheBareNameAtLevelZeroThenTheEffectAndPlaysTheMatchingEffect) {
    Tavik::Core::Database::Write<int>("ftue", "upgrades", 1);
    LoadScene(1);
    UIMainScreen& menu = *UIMainScreen::instance;
    Currency::playerMoney()->Set(1000);
    Frames(1);
    auto label = [](const engine::Ref<UIPurchaseableButton>& button) {
        return button->transform()->Find("Buy/Name")->sceneObject()->GetComponent<engine::UIText>();
    };
    EXPECT_EQ(label(menu.speedUpgrade)->text, "Speed");
    EXPECT_EQ(label(menu.timeUpgrade)->text, "Time");
    FXManager& fx = *FXManager::instance();
    const int sizeUps = FXManager::sizeUpCount;

    struct Case {
        const engine::Ref<UIPurchaseableButton>* button;
        int step;
        Tavik::Core::BaseFXManager::PositionEffect* effect;
        const char* title;
    };
    const Case cases[] = {{&menu.speedUpgrade, 0, &fx.speedUpEffect, "Speed (+10%)"},
                          {&menu.timeUpgrade, 1, &fx.timerUpEffect, "Time (35s)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        Tap(MiddleOf((*c.button)->normalSetup.button->sceneObject()));
        ASSERT_EQ(upgrade(c.step).level(), 1);
        EXPECT_EQ(label(*c.button)->text, c.title);
        const engine::Vector3 above = PlayerCharacter::localPlayer->transform()->position() + engine::Vector3(0, 0.5f, 0);
        const engine::Vector3 played = c.effect->template_->transform()->position();
        EXPECT_NEAR((played - above).magnitude(), 0.0f, 1e-4f);
    }
    EXPECT_EQ(FXManager::sizeUpCount, sizeUps);
    // The size label plays the size-up effect, beside the one of the hole's own growth.
    Tap(MiddleOf(menu.sizeUpgrade->normalSetup.button->sceneObject()));
    ASSERT_EQ(upgrade(2).level(), 1);
    EXPECT_EQ(label(menu.sizeUpgrade)->text, upgrade(2).displayName + " (" + upgrade(2).GetAffectString() + ")");
    EXPECT_EQ(FXManager::sizeUpCount, sizeUps + 2);
}

TEST_F(UIUpgradeFTUETest, EachStepsAreaLiesOverItsButtonAndTheSceneHasNoTimedOfferNorStartScreen) {
    LoadScene(1);
    UIMainScreen& menu = *UIMainScreen::instance;
    const engine::Ref<UIPurchaseableButton>* buttons[] = {&menu.speedUpgrade, &menu.timeUpgrade, &menu.sizeUpgrade};
    ASSERT_EQ(walkthrough().ftues.size(), 3u);
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const engine::Rect a = static_cast<engine::RectTransform*>(area(step)->transform())->worldRect();
        const engine::Rect b = static_cast<engine::RectTransform*>((*buttons[step])->transform())->worldRect();
        EXPECT_NEAR(a.x, b.x, 1e-3f);
        EXPECT_NEAR(a.y, b.y, 1e-3f);
        EXPECT_NEAR(a.width, b.width, 1e-3f);
        EXPECT_NEAR(a.height, b.height, 1e-3f);
    }
    // The menu starts the round by the joystick, and no timed booster "AutoClick" exists.
    EXPECT_EQ(engine::FindObjectOfType<UIAutoClickOffer>(true), nullptr);
    EXPECT_EQ(engine::FindObjectOfType<UIStartScreen>(true), nullptr);
}

TEST_F(UIUpgradeFTUETest, TheIntroPanelCoversTheFirstStartUntilItsButtonIsPressedOnce) {
    engine::PreferenceStore::Current().SetInt(ScreenFTUE::kPreferenceKey, 0);
    LoadScene(0);
    ScreenFTUE* intro = engine::FindObjectOfType<ScreenFTUE>();
    ASSERT_NE(intro, nullptr);
    ASSERT_TRUE(intro->panel->activeSelf());
    PressPlayfield();
    EXPECT_EQ(GameEvents::state, GameEvents::State::MENU);
    Tap(MiddleOf(intro->panel->transform()->Find("Button")->sceneObject()));
    EXPECT_FALSE(intro->panel->activeSelf());
    EXPECT_EQ(engine::PreferenceStore::Current().GetInt(ScreenFTUE::kPreferenceKey, 0), 1);
    PressPlayfield();
    EXPECT_EQ(GameEvents::state, GameEvents::State::PLAYING);
}

}  // namespace
