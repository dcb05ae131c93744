// The daily streak: the columns' states from the backend's streak, a table longer than the
// scene's columns, a day without rewards, and a claim against the local backend that hands
// out the items 0.1 s apart and credits the player's money and gems.

#include "rewards/ui/UIDailyStreak.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/core/MainThread.h"
#include "engine/loop/Time.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "framework/data/Currency.h"
#include "framework/runtime/CInvoker.h"
#include "rewards/SatsAPI.h"
#include "world/characters/BasePlayerCharacter.h"
#include "tests/framework/data/InventoryFixture.h"
#include "tests/rewards/RewardsFixture.h"

namespace {

using namespace BitCoinSDK;
using engine::SceneObject;

// Checks the streak screen at two levels. The first two tests write the reward table and the
// player's streak straight into the static state of SatsAPI and call Refresh, so no server takes
// part. The claim test starts a local backend and a real client, presses the claim button and
// follows the items to the character's currencies. The last test sends claim events to the reward
// manager without a screen. Since much of this state is static, SetUp and TearDown reset it around
// each test.
class UIDailyStreakTest : public Tavik::Core::testing::InventoryFixture {
protected:
    void SetUp() override {
        InventoryFixture::SetUp();
        engine::MainThread::SetMainThread();
        SatsAPI::ResetStaticState();
        engine.Step(0.25f);
    }
    void TearDown() override {
        // Scene objects go first, then calls still waiting in CInvoker are cancelled, so that no
        // delayed hand-out runs into the next test.
        for (SceneObject* o : roots) engine::DestroyImmediate(o);
        Tavik::Core::CInvoker::CancelAll();
        // The hook is static and may hold a lambda with a pointer to this test's character, so it
        // is cleared before the inventory fixture is taken down.
        SATsDailyRewardManager::targetInventory = nullptr;
        SatsAPI::ResetStaticState();
        InventoryFixture::TearDown();
    }

    // Makes a screen with the given number of day columns. Each column gets one reward row, one
    // text, and its own today, claimed, button and outline parts. The number of columns is
    // independent of the table's length, which lets a test use a table longer than the screen.
    UIDailyStreakScreen* BuildScreen(int columns) {
        SceneObject* root = SceneObject::Create("Streak");
        roots.push_back(root);
        root->SetActive(false);
        auto* screen = root->AddComponent<UIDailyStreakScreen>();
        screen->panel = SceneObject::Create("Panel", root->transform());
        screen->panel->SetActive(false);
        for (int i = 0; i < columns; ++i) {
            SceneObject* c = SceneObject::Create("Day", screen->panel->transform());
            auto* column = c->AddComponent<UIDailyStreak>();
            SceneObject* row = SceneObject::Create("Row", c->transform());
            auto* rewards = row->AddComponent<UiDailyStreakReward>();
            SceneObject* item = SceneObject::Create("Item", row->transform());
            auto* reward = item->AddComponent<UIStreakReward>();
            reward->amount = SceneObject::Create("Amount", item->transform())->AddComponent<engine::UIText>();
            // The row holds this one item as a template, and Refresh fills rewardsItems with as
            // many items as the day has rewards.
            rewards->itemTemplate = reward;
            column->rewardsUI.emplace_back(rewards);
            column->dayText.emplace_back(SceneObject::Create("Text", c->transform())->AddComponent<engine::UIText>());
            column->todaySetup = SceneObject::Create("Today", c->transform());
            column->claimedSetup = SceneObject::Create("Claimed", c->transform());
            column->claimButton = SceneObject::Create("Claim", c->transform())->AddComponent<engine::UIButton>();
            column->outline = SceneObject::Create("Outline", c->transform())->AddComponent<engine::UIImage>();
            screen->streaks.emplace_back(column);
        }
        root->SetActive(true);
        return screen;
    }

    // Fills the static streak state as if the server had answered. Days count from zero in the
    // data, and day i is worth 10 * (i + 1) sats: 10, 20, 30 and so on.
    static void Backend(int days, double currentStreak, bool canClaim) {
        StreakData table;
        for (int i = 0; i < days; ++i) table.data.push_back({static_cast<double>(i), "satoshi", 10.0 * (i + 1)});
        SatsAPI::streakData = table;
        SatsAPI::userStreakData = UserStreakData{canClaim, 0, currentStreak};
    }

    std::vector<SceneObject*> roots;
};

TEST_F(UIDailyStreakTest, ColumnsShowPastTodayAndFutureDays) {
    UIDailyStreakScreen* screen = BuildScreen(5);
    // With a streak of 2, days 0 and 1 are past, day 2 is today and can be claimed, and days 3 and
    // 4 lie ahead. The loop below checks each column against this split.
    Backend(5, 2, true);
    screen->Refresh();
    EXPECT_TRUE(screen->panel->activeSelf());  // a claimable day shows the screen
    for (int i = 0; i < 5; ++i) {
        UIDailyStreak* column = screen->streaks[i].Get();
        SCOPED_TRACE(i);
        // The label counts from one, so the column at index 2 reads "DAY 3".
        EXPECT_EQ(column->dayText[0]->text, i < 2 ? std::string("CLAIMED") : "DAY " + std::to_string(i + 1));
        EXPECT_EQ(column->claimButton->interactable, i == 2);
        EXPECT_EQ(column->todaySetup->activeSelf(), i == 2);
        EXPECT_EQ(column->claimedSetup->activeSelf(), i < 2);
        EXPECT_EQ(column->outline->color, i < 2 ? column->claimedOutlineColor
                                                : i == 2 ? column->todayOutlineColor : column->regularOutlineColor);
        ASSERT_EQ(column->rewardsUI[0]->rewardsItems.size(), 1u);
        EXPECT_EQ(column->rewardsUI[0]->rewardsItems[0]->amount->text, std::to_string(10 * (i + 1)));
    }
}

TEST_F(UIDailyStreakTest, LongerTableAndADayWithoutRewardsAreDrawnSafely) {
    UIDailyStreakScreen* screen = BuildScreen(3);
    // Seven days meet three columns, so the last four rows have nowhere to be drawn and must be
    // left out without reading past the columns.
    Backend(7, 1, false);
    SatsAPI::streakData->data[1].rewardType = "other";  // no sats that day, no custom reward
    screen->Refresh();
    // Nothing can be claimed, so Refresh updates the columns but does not open the panel.
    EXPECT_FALSE(screen->panel->activeSelf());
    UIDailyStreak* empty = screen->streaks[1].Get();
    EXPECT_TRUE(empty->rewardsUI[0]->rewardsItems.empty());
    EXPECT_EQ(empty->dayText[0]->text, "DAY 2");
    EXPECT_TRUE(empty->claimedSetup->activeSelf());  // today, already claimed
}

TEST_F(UIDailyStreakTest, ClaimHandsOutItemsApartAndCreditsTheGamesOwnRewards) {
    testsupport::RewardBackendOptions options;
    options.privateKeyPem = rewardstest::SharedPrivateKey();
    // The first entry is what the claim below pays: 50 sats for day 0.
    options.streakRewards = {50, 60, 70};
    testsupport::RewardBackend backend(options);
    SatsAPI::devServerAddress = backend.baseUrl();
    Tavik::Core::testing::TestCharacter* hero = MakeCharacter();
    // A function is stored instead of the inventory itself, and it reads the character's
    // currencies when it is called.
    SATsDailyRewardManager::targetInventory = [hero] { return hero->currencies; };
    SceneObject* managerObject = SceneObject::Create("Rewards");
    roots.push_back(managerObject);
    managerObject->AddComponent<SATsDailyRewardManager>();

    UIDailyStreakScreen* screen = BuildScreen(3);
    // Both extra rewards belong to day 0, so the first column shows three items: the table's 50
    // sats, 100 coins and 2 gems.
    screen->customRewards = {{0, "coin", nullptr, 100}, {0, "gem", nullptr, 2}};
    SceneObject* clientObject = SceneObject::Create("SatsAPI");
    roots.push_back(clientObject);
    // The client stays inactive while its server and game ID are set, so that its start-up does
    // not use the defaults.
    clientObject->SetActive(false);
    auto* api = clientObject->AddComponent<SatsAPI>();
    api->server = SatsAPI::SERVER::DEV;
    api->SatsGameID = "hole";
    clientObject->SetActive(true);
    // Steps frames of zero length, so replies are handled while game time stands still, and the
    // wait does not eat into the 0.1 s gaps measured later. The ten seconds are counted on the
    // real clock and end a wait that would otherwise hang. The condition is asked once more at the
    // end, so a timeout returns false.
    auto settle = [&](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            engine.Step(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    // Idle means no request in flight and no work queued for the main thread. Both also hold
    // before the first request is sent, so the arrival of the game data is required as well.
    auto quiet = [] { return SatsAPI::SendsInFlight() == 0 && engine::MainThread::Pending() == 0 && SatsAPI::localGameData; };
    ASSERT_TRUE(settle(quiet));
    ASSERT_TRUE(screen->panel->activeSelf());
    ASSERT_EQ(screen->streaks[0]->rewardsUI[0]->rewardsItems.size(), 3u);

    std::vector<float> claimedAt;
    // Records the engine time of each claimed item. The event is static and the lambda refers to a
    // local list, so the subscription is removed once the items are out.
    auto sub = UIStreakReward::OnRewardClaimed.Add([&](const DailyReward&) { claimedAt.push_back(engine::Time::realtimeSinceStartup()); });
    const float clickedAt = engine::Time::realtimeSinceStartup();
    screen->streaks[0]->claimButton->Click();
    // The button locks at once, before any reply, so a second click cannot claim the same day
    // again.
    EXPECT_FALSE(screen->streaks[0]->claimButton->interactable);
    ASSERT_TRUE(settle(quiet));
    // Half a second in steps of 0.05 s covers the three hand-outs expected at about 0.1, 0.2 and
    // 0.3 s. The tolerance of 0.06 s allows for one such step.
    engine.RunFor(0.5f, 0.05f);
    // The hand-outs may cause requests of their own, so the client must be idle again before
    // balances are read.
    ASSERT_TRUE(settle(quiet));
    UIStreakReward::OnRewardClaimed.Remove(sub);
    ASSERT_EQ(claimedAt.size(), 3u);
    EXPECT_NEAR(claimedAt[0] - clickedAt, 0.1f, 0.06f);
    EXPECT_NEAR(claimedAt[1] - claimedAt[0], 0.1f, 0.06f);
    EXPECT_NEAR(claimedAt[2] - claimedAt[1], 0.1f, 0.06f);
    EXPECT_DOUBLE_EQ(hero->currencies->GetAmount(CurrencyReference("money")), 100);
    EXPECT_DOUBLE_EQ(hero->currencies->GetAmount(CurrencyReference("gems")), 2);
    EXPECT_DOUBLE_EQ(SatsAPI::SatsBalance(), 50);  // the sats come with the game data
    EXPECT_FALSE(screen->panel->activeSelf());
    EXPECT_EQ(screen->streaks[0]->dayText[0]->text, "CLAIMED");  // the new streak reply redrew the columns
}

// Without an inventory named, the game's own rewards go to the local player the world
// publishes; sats are the backend's to credit, and with no player nothing is credited.
TEST_F(UIDailyStreakTest, GamesOwnRewardsGoToTheWorldsLocalPlayer) {
    SceneObject* managerObject = SceneObject::Create("Rewards");
    roots.push_back(managerObject);
    auto* manager = managerObject->AddComponent<SATsDailyRewardManager>();
    // A player left over from elsewhere would receive the coins, so the reference is cleared
    // before the claim that must find nobody.
    Tavik::Core::BasePlayerCharacter::localPlayer = nullptr;
    manager->OnClaimDailyReward(DailyReward{.Day = 0, .type = "coin", .Icon = nullptr, .amount = 5});  // no player

    SceneObject* playerObject = SceneObject::Create("Player");
    roots.push_back(playerObject);
    auto* player = playerObject->AddComponent<Tavik::Core::BasePlayerCharacter>();
    // Adding the character is enough to publish it as the local player.
    ASSERT_EQ(Tavik::Core::BasePlayerCharacter::localPlayer.Get(), player);
    // These go through the static event and not through a direct call, so they also show that the
    // manager has subscribed to it.
    UIStreakReward::OnRewardClaimed.Invoke(DailyReward{.Day = 0, .type = "coin", .Icon = nullptr, .amount = 100});
    UIStreakReward::OnRewardClaimed.Invoke(DailyReward{.Day = 1, .type = "gem", .Icon = nullptr, .amount = 2});
    UIStreakReward::OnRewardClaimed.Invoke(DailyReward{.Day = 2, .type = "satoshi", .Icon = nullptr, .amount = 50});
    // Exactly 100 means that the 5 coins claimed without a player were not kept for later, and
    // that the 50 sats did not end up as money.
    EXPECT_DOUBLE_EQ(player->currencies->GetAmount(CurrencyReference("money")), 100);
    EXPECT_DOUBLE_EQ(player->currencies->GetAmount(CurrencyReference("gems")), 2);
}

}  // namespace
