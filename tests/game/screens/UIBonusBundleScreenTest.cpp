// The bonus offer: the money of a watched video over every draw of a scripted random source,
// and the claim in the game's scene through the mediation stand-in against the local reward
// backend: a watched video pays money, asks for sats once and hides the offer; a declined one
// changes nothing.

#include "game/screens/UIBonusBundleScreen.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/MainThread.h"
#include "framework/data/BaseScriptableTypeQuantity.h"
#include "framework/data/Currency.h"
#include "rewards/SatsAPI.h"
#include "tests/game/GameServicesFixture.h"
#include "tests/rewards/RewardsFixture.h"
#include "tests/support/RewardBackend.h"

namespace {

TEST(BonusMoneyTest, EveryDrawPaysFrom40To299AndBothEndsAreReached) {
    const int n = UIBonusBundleScreen::kMaxMoney - UIBonusBundleScreen::kMinMoney + 1;
    int lowest = 1 << 30;
    int highest = -1;
    // Every index the source can give.
    for (int answer = 0; answer < n; ++answer) {
        const int money = UIBonusBundleScreen::BonusMoney([&](int bound) {
            EXPECT_EQ(bound, 260);
            return answer;
        });
        lowest = std::min(lowest, money);
        highest = std::max(highest, money);
    }
    EXPECT_EQ(lowest, 40);
    EXPECT_EQ(highest, 299);
    // The engine's generator, seeded, over many draws through the screen's own range.
    engine::Random::InitState(11);
    for (int i = 0; i < 5000; ++i) {
        const int money = UIBonusBundleScreen::BonusMoney([](int bound) { return engine::Random::Range(0, bound); });
        ASSERT_GE(money, 40);
        ASSERT_LE(money, 299);
    }
}

class UIBonusBundleScreenTest : public GameServicesFixture {
protected:
    UIBonusBundleScreenTest() : backend(rewardstest::SharedKeyOptions()) {}

    void SetUp() override {
        GameServicesFixture::SetUp();
        if (HasFatalFailure()) return;
        engine::MainThread::SetMainThread();
        SatsAPI::devServerAddress = backend.baseUrl();
        LoadScene(0);
        auto* client = engine::SceneObject::Create("SatsAPI");
        client->SetActive(false);
        auto* api = client->AddComponent<SatsAPI>();
        api->server = SatsAPI::SERVER::DEV;
        api->SatsGameID = "hole";
        client->SetActive(true);
        ASSERT_TRUE(rewardstest::StepUntil([] { return SatsAPI::localGameData.has_value() && SatsAPI::SendsInFlight() == 0; }));
        backend.ClearRequests();
        ASSERT_TRUE(UIBonusBundleScreen::Instance);
        UIBonusBundleScreen::Instance->Show();
        ASSERT_TRUE(UIBonusBundleScreen::IsOpen());
        Currency::playerMoney()->Set(100);
    }
    void TearDown() override {
        SatsAPI::ResetStaticState();
        GameServicesFixture::TearDown();
    }

    testsupport::RewardBackend backend;
};

TEST_F(UIBonusBundleScreenTest, AWatchedVideoPaysMoneyAsksForSatsOnceAndHidesTheOffer) {
    UIBonusBundleScreen::Instance->BTNOnClaimReward();
    Frames(60 * 4);  // the 2 s video, its reward, then the 0.2 s wait
    ASSERT_TRUE(rewardstest::StepUntil([&] { return SatsAPI::SendsInFlight() == 0 && engine::MainThread::Pending() == 0; }));
    Frames(60);
    EXPECT_EQ(Stand().mediation().CountCalls("ShowRewardedVideo"), 1u);
    EXPECT_EQ(backend.Requests("Sats/getReward").size(), 1u);
    const double paid = Currency::playerMoney()->amount() - 100;
    EXPECT_GE(paid, 40);
    EXPECT_LE(paid, 299);
    EXPECT_FALSE(UIBonusBundleScreen::IsOpen());
}

TEST_F(UIBonusBundleScreenTest, ADeclinedVideoChangesNothing) {
    Stand().mediation().SetRewardedOutcome(platform::RewardedOutcome::Closed);
    UIBonusBundleScreen::Instance->BTNOnClaimReward();
    Frames(60 * 4);
    ASSERT_TRUE(rewardstest::StepUntil([&] { return SatsAPI::SendsInFlight() == 0 && engine::MainThread::Pending() == 0; }));
    Frames(60);
    EXPECT_EQ(Stand().mediation().CountCalls("ShowRewardedVideo"), 1u);
    EXPECT_TRUE(backend.Requests("Sats/getReward").empty());
    EXPECT_DOUBLE_EQ(Currency::playerMoney()->amount(), 100.0);
    EXPECT_TRUE(UIBonusBundleScreen::IsOpen());
}

}  // namespace
