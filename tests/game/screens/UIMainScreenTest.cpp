// The menu on the game's scene: which of its parts show for the level and its attempts, and
// the round that a press of the joystick starts, unless a blocking screen is up, and the middle
// of the screen where that press lands, clear of every part of the interface; the upgrade
// buttons, paid with money or, through the real ad policy and the mediation stand-in, with a
// watched video.

#include <gtest/gtest.h>

#include <utility>

#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UI.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "framework/data/BaseScriptableTypeQuantity.h"
#include "framework/data/Currency.h"
#include "framework/persistence/Database.h"
#include "framework/ui/UIPurchaseableButton.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/content/Level.h"
#include "game/content/LevelDatabase.h"
#include "game/screens/UIMainScreen.h"
#include "tests/game/GameSceneFixture.h"
#include "tests/game/GameServicesFixture.h"

namespace {

class UIMainScreenTest : public GameSceneFixture {};

TEST_F(UIMainScreenTest, UpgradesAndButtonsFollowTheLevelAndItsAttempts) {
    struct Case {
        int index, attempts;
        bool upgrades, tapHint, shopAndMap;
    };
    const Case cases[] = {{0, 0, false, true, false}, {0, 1, true, false, true}, {1, 0, true, false, false},
                          {2, 0, true, false, false}, {3, 0, false, true, false}, {4, 0, false, true, true},
                          {4, 2, true, false, true}};
    LoadScene(0);
    UIMainScreen& menu = *UIMainScreen::instance;
    for (const Case& c : cases) {
        LevelDatabase::SetCurrentLevelIndex(c.index);
        GameManager::currentLevel()->SetNumAttempts(c.attempts);
        Frames(1);
        EXPECT_EQ(menu.speed->activeSelf(), c.upgrades) << c.index << "/" << c.attempts;
        EXPECT_EQ(menu.upgradeButtonsBufferZone->activeSelf(), c.upgrades) << c.index << "/" << c.attempts;
        EXPECT_EQ(menu.tapToStartText->activeSelf(), c.tapHint) << c.index << "/" << c.attempts;
        EXPECT_EQ(menu.skinShopButton->activeSelf(), c.shopAndMap) << c.index << "/" << c.attempts;
        EXPECT_EQ(menu.levelProgressMapButton->activeSelf(), c.shopAndMap) << c.index << "/" << c.attempts;
    }
}

TEST_F(UIMainScreenTest, APressStartsTheRoundUnlessABlockingScreenIsUp) {
    LoadScene(0);
    bool mapUp = true;
    GameEvents::hooks.isMapGraphPanelActive = [&mapUp] { return mapUp; };
    input.Press(pressPoint);
    Frames(3);
    EXPECT_EQ(GameEvents::state, GameEvents::State::MENU);
    mapUp = false;
    Frames(1);
    EXPECT_EQ(GameEvents::state, GameEvents::State::PLAYING);
}

TEST_F(UIMainScreenTest, TheMiddleOfTheMenuWhereTheThumbRestsHoldsNoPartOfTheInterface) {
    // A press there is meant for the joystick: a button under it would take the press, and the
    // round would not start. Checked with every part of the menu that a level can show.
    LoadScene(0);
    for (const auto& [index, attempts] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{4, 2}}) {
        LevelDatabase::SetCurrentLevelIndex(index);
        GameManager::currentLevel()->SetNumAttempts(attempts);
        Frames(1);
        for (float x = 0.25f; x <= 0.75f; x += 0.05f) {
            for (float y = 0.25f; y <= 0.6f; y += 0.05f) {
                const engine::Vector2 at{engine::Screen::width() * x, engine::Screen::height() * y};
                const engine::SceneObject* hit = engine::UI::Raycast(at).sceneObject();
                EXPECT_EQ(hit, nullptr) << "level " << index << ": " << (hit ? hit->name : "") << " at " << at.x << ","
                                        << at.y;
            }
        }
    }
}

engine::JsonNode SavedUpgrades() { return Tavik::Core::Database::Read<engine::JsonNode>("upgrades", "level", "{}"); }

TEST_F(UIMainScreenTest, AnUpgradeButtonPaysForItsNextLevelAndIsGreyedWhileTheMoneyIsShort) {
    LoadScene(1);
    UIMainScreen& menu = *UIMainScreen::instance;
    Upgrade& speed = *GameManager::instance()->speedUpgrade.Get();
    Upgrade& size = *GameManager::instance()->sizeUpgrade.Get();
    Currency::playerMoney()->Set(50);
    Frames(2);
    UIPurchaseableButton::NormalSetup& speedButton = menu.speedUpgrade->normalSetup;
    UIPurchaseableButton::NormalSetup& sizeButton = menu.sizeUpgrade->normalSetup;
    EXPECT_TRUE(speedButton.button->interactable);
    EXPECT_EQ(speedButton.cost->text, "$40");
    EXPECT_EQ(speedButton.buyText->text, "Buy");
    EXPECT_EQ(speedButton.level->text, "Level 0/" + std::to_string(speed.maxLevel()));
    EXPECT_TRUE(menu.buyUpgradesTip->activeSelf());
    // The size upgrade costs 60: greyed, and a tap on it buys nothing.
    EXPECT_FALSE(sizeButton.button->interactable);
    EXPECT_FALSE(sizeButton.button->Click());
    Frames(1);
    EXPECT_EQ(size.level(), 0);
    EXPECT_DOUBLE_EQ(Currency::playerMoney()->amount(), 50.0);

    EXPECT_TRUE(speedButton.button->Click());
    Frames(2);
    EXPECT_EQ(GameEvents::state, GameEvents::State::MENU);
    EXPECT_EQ(speed.level(), 1);
    EXPECT_DOUBLE_EQ(Currency::playerMoney()->amount(), 10.0);
    EXPECT_EQ(SavedUpgrades()["speed"], speed.SerializeJSON());
    EXPECT_EQ(speedButton.buyText->text, "Upgrade");
    EXPECT_EQ(speedButton.cost->text, "$80");
    EXPECT_FALSE(speedButton.button->interactable);
    EXPECT_FALSE(menu.buyUpgradesTip->activeSelf());
}

TEST_F(UIMainScreenTest, ShowingTheMenuKeepsAnUnaffordableUpgradeGreyed) {
    LoadScene(1);
    UIMainScreen& menu = *UIMainScreen::instance;
    Currency::playerMoney()->Set(0);
    Frames(1);
    menu.Hide();
    menu.Show();
    EXPECT_FALSE(menu.timeUpgrade->normalSetup.button->interactable);
    Currency::playerMoney()->Set(40);
    EXPECT_TRUE(menu.timeUpgrade->normalSetup.button->interactable);
}

class UIMainScreenVideoTest : public GameServicesFixture {};

TEST_F(UIMainScreenVideoTest, ShortOfMoneyAWatchedVideoBuysTheLevelAndACancelledOneNothing) {
    LoadScene(1);
    UIMainScreen& menu = *UIMainScreen::instance;
    Upgrade& speed = *GameManager::instance()->speedUpgrade.Get();
    // The video is offered from the first bought level on.
    speed.SetLevel(1);
    Currency::playerMoney()->Set(30);
    Frames(1);
    UIPurchaseableButton& button = *menu.speedUpgrade;
    ASSERT_TRUE(button.rvSetup.isVisible);
    EXPECT_FALSE(button.normalSetup.isVisible);
    EXPECT_EQ(button.rvSetup.cost->text, "FREE $80");

    Stand().mediation().SetRewardedOutcome(platform::RewardedOutcome::Closed);
    EXPECT_TRUE(button.rvSetup.button->Click());
    Frames(60 * 4);
    EXPECT_EQ(Stand().mediation().CountCalls("ShowRewardedVideo"), 1u);
    EXPECT_EQ(speed.level(), 1);
    EXPECT_EQ(GameEvents::state, GameEvents::State::MENU);

    Stand().mediation().SetRewardedOutcome(platform::RewardedOutcome::Rewarded);
    Frames(30);  // the next video loads
    ASSERT_TRUE(button.rvSetup.isVisible);
    EXPECT_TRUE(button.rvSetup.button->Click());
    Frames(60 * 4);
    EXPECT_EQ(Stand().mediation().CountCalls("ShowRewardedVideo"), 2u);
    EXPECT_EQ(speed.level(), 2);
    EXPECT_DOUBLE_EQ(Currency::playerMoney()->amount(), 30.0);
    EXPECT_EQ(SavedUpgrades()["speed"], speed.SerializeJSON());
    EXPECT_EQ(GameEvents::state, GameEvents::State::MENU);
}

}  // namespace
