// The menu on the game's scene: which of its parts show for the level and its attempts, and
// the round that a press of the joystick starts, unless a blocking screen is up.

#include <gtest/gtest.h>

#include "game/GameEvents.h"
#include "game/GameManager.h"
#include "game/Level.h"
#include "game/LevelDatabase.h"
#include "game/UIMainScreen.h"
#include "tests/game/GameSceneFixture.h"

namespace {

class UIMainScreenTest : public GameSceneFixture {};

TEST_F(UIMainScreenTest, UpgradesAndButtonsFollowTheLevelAndItsAttempts) {
    struct Case {
        int index, attempts;
        bool upgrades, tapHint, shopAndMap;
    };
    // The tap hint shows exactly where the upgrades do not. Level 0 gains the shop and map after
    // one attempt, while level 4 has them with none.
    const Case cases[] = {{0, 0, false, true, false}, {0, 1, true, false, true}, {1, 0, true, false, false},
                          {2, 0, true, false, false}, {3, 0, false, true, false}, {4, 0, false, true, true},
                          {4, 2, true, false, true}};
    LoadScene(0);
    UIMainScreen& menu = *UIMainScreen::instance;
    for (const Case& c : cases) {
        // The index goes first, because the attempts are set on whichever level is current. The
        // scene is not reloaded, so one frame must be enough for the menu to follow.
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
    // Captured by reference, so changing the local later changes the hook's answer without
    // installing it again.
    GameEvents::hooks.isMapGraphPanelActive = [&mapUp] { return mapUp; };
    input.Press(pressPoint);
    // Several frames with the press held show that the start is blocked, not merely late.
    Frames(3);
    EXPECT_EQ(GameEvents::state, GameEvents::State::MENU);
    mapUp = false;
    // No new press is made: the one still held starts the round in the first frame after the map
    // closes.
    Frames(1);
    EXPECT_EQ(GameEvents::state, GameEvents::State::PLAYING);
}

}  // namespace
