// UIDebugScreen: off unless the debug setting is on; "previous level" stops at the first level.

#include "game/screens/UIDebugScreen.h"

#include <gtest/gtest.h>

#include "game/content/LevelDatabase.h"
#include "rewards/SatsTests.h"
#include "tests/support/EngineFixture.h"

namespace {

// Creates the panel under both values of a static flag and calls its click handlers directly,
// reading the level index back after each click. The flag has to be set before AddComponent,
// because the panel's visibility is checked straight after it with no frame run. TearDown clears
// the flag, which the first test relies on being false.
class UIDebugScreenTest : public engine::testing::LoggedEngineFixture {
protected:
    void TearDown() override {
        SatsTests::debugButtonsEnabled = false;
        DestroyAllObjects();
    }
};

TEST_F(UIDebugScreenTest, HiddenAndRefusedWhileTheDebugSettingIsOff) {
    LevelDatabase::SetCurrentLevelIndex(3);
    auto* panel = engine::SceneObject::Create("Developer")->AddComponent<UIDebugScreen>();
    EXPECT_FALSE(panel->sceneObject()->activeSelf());
    // A hidden button cannot be pressed, so the direct call shows that the handler itself refuses:
    // the index stays 3, not 4.
    panel->OnClickNextLevel();
    EXPECT_EQ(LevelDatabase::currentLevelIndex(), 3);
    EXPECT_TRUE(log.Contains("the developer panel is off"));
}

TEST_F(UIDebugScreenTest, PreviousLevelStopsAtTheFirstLevel) {
    SatsTests::debugButtonsEnabled = true;
    auto* panel = engine::SceneObject::Create("Developer")->AddComponent<UIDebugScreen>();
    EXPECT_TRUE(panel->sceneObject()->activeSelf());
    LevelDatabase::SetCurrentLevelIndex(1);
    panel->OnClickPreviousLevel();
    EXPECT_EQ(LevelDatabase::currentLevelIndex(), 0);
    panel->OnClickPreviousLevel();
    EXPECT_EQ(LevelDatabase::currentLevelIndex(), 0);
}

}  // namespace
