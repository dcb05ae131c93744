// SatsTests: the debug reward buttons act only while the debug setting is on.

#include "rewards/SatsTests.h"

#include <gtest/gtest.h>

#include "tests/rewards/RewardsFixture.h"

namespace rewardstest {
namespace {

// Creates the debug buttons once with the setting off and once with it on, and compares which
// reward requests reach the backend. The setting is static, so TearDown() switches it off before
// the base fixture cleans up, or it would carry over into the next test.
class SatsTestsTest : public RewardsFixture {
protected:
    void TearDown() override {
        SatsTests::debugButtonsEnabled = false;
        if (buttons) engine::DestroyImmediate(buttons.Get());
        RewardsFixture::TearDown();
    }
    SatsTests* Make() {
        auto* object = engine::SceneObject::Create("Debug");
        buttons = object;
        return object->AddComponent<SatsTests>();
    }
    engine::Ref<engine::SceneObject> buttons;
};

TEST_F(SatsTestsTest, ButtonsAreHiddenAndRefusedUnlessTheDebugSettingIsOn) {
    LoggedInClient();
    SatsTests* off = Make();
    EXPECT_FALSE(buttons->activeSelf());
    off->TestReward();
    off->TestDoubleReward();
    off->TestRV();
    // Passes the 0.2 s wait of the video reward, without which its empty list would prove nothing.
    Advance(0.3f);
    Settle();
    EXPECT_TRUE(backend.Requests("Sats/getReward").empty());
    EXPECT_TRUE(backend.Requests("Sats/getGameRVReward").empty());
    engine::DestroyImmediate(buttons.Get());

    // Set before Make(), because the object's visibility is checked right after creation.
    SatsTests::debugButtonsEnabled = true;
    SatsTests* on = Make();
    EXPECT_TRUE(buttons->activeSelf());
    on->TestReward();
    on->TestRV();
    Settle();
    Advance(0.3f);
    Settle();
    EXPECT_EQ(backend.Requests("Sats/getReward").size(), 1u);
    EXPECT_EQ(backend.Requests("Sats/getGameRVReward").size(), 1u);
}

}  // namespace
}  // namespace rewardstest
