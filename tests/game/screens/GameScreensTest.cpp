// The game scene's screens come and go with the round: the menu and its booster row are up in
// the menu and gone while a round is played, the HUD and the round timer are up in the round
// only, and everything of the menu is back at the next reset.

#include <gtest/gtest.h>

#include <ostream>

#include "engine/scene/SceneObject.h"
#include "game/core/GameEvents.h"
#include "game/screens/UIBoosterScreen.h"
#include "game/screens/UIHudScreen.h"
#include "game/screens/UIHudTimer.h"
#include "game/screens/UIMainScreen.h"
#include "tests/game/GameSceneFixture.h"

namespace {

// Which of the round's screens are up.
struct Up {
    bool menu, boosters, hud, timer;
    bool operator==(const Up&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Up& up) {
    return out << "menu " << up.menu << ", boosters " << up.boosters << ", hud " << up.hud << ", timer " << up.timer;
}

class GameScreensTest : public GameSceneFixture {
protected:
    static bool PanelUp(UIBaseScreen* screen) { return screen && screen->panel && screen->panel->activeInHierarchy(); }

    static Up Screens() {
        UIHudTimer* timer = UIHudTimer::instance.Get();
        return {PanelUp(UIMainScreen::instance.Get()), PanelUp(UIBoosterScreen::instance.Get()),
                PanelUp(UIHudScreen::instance.Get()), timer && timer->sceneObject()->activeInHierarchy()};
    }
};

TEST_F(GameScreensTest, TheMenuHidesForTheRoundAndComesBackAfterIt) {
    LoadScene(0);
    Frames(30);
    ASSERT_EQ(GameEvents::state, GameEvents::State::MENU);
    EXPECT_EQ(Screens(), (Up{true, true, true, false})) << "in the menu before the first round";

    SteerFrame();
    ASSERT_EQ(GameEvents::state, GameEvents::State::PLAYING);
    EXPECT_EQ(Screens(), (Up{false, false, true, true})) << "as the round begins";
    for (int i = 0; i < 60; ++i) SteerFrame();
    // The hide clips have ended by now: nothing came back with their finished events.
    EXPECT_EQ(Screens(), (Up{false, false, true, true})) << "a second into the round";
    Release();

    GameEvents::EnterLevelComplete(GameEvents::FinishState::WIN);
    Frames(60);
    EXPECT_EQ(Screens(), (Up{false, false, false, false})) << "at the round's end";

    GameEvents::EnterReset(false);
    Frames(60);
    EXPECT_EQ(GameEvents::state, GameEvents::State::MENU);
    EXPECT_EQ(Screens(), (Up{true, true, true, false})) << "in the menu after the round";
}

}  // namespace
