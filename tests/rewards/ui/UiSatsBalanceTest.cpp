// UiSatsBalance: the first count of the run, coins for gains afterwards, falling balances
// counted down, the cash-out panel at the rounded minimum and its one-time hint. Balances come
// from the client's held record; time is stepped on the manual clock.

#include "rewards/ui/UiSatsBalance.h"

#include <gtest/gtest.h>

#include "engine/loop/Engine.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "framework/runtime/CInvoker.h"
#include "framework/runtime/SimpleAnimation.h"
#include "rewards/SatsAPI.h"
#include "rewards/ui/UICoinParticles.h"
#include "tests/support/EngineFixture.h"

namespace {

using BitCoinSDK::UICoinParticles;
using engine::SceneObject;

// Looks the store up on each call, so it follows the in-memory store that SetUp installs.
engine::PreferenceStore& Prefs() { return engine::PreferenceStore::Current(); }

// The balance, its client record and the first-count flag are static and outlive a test, so they
// are reset both before and after each one.
class UiSatsBalanceTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        // A fresh in-memory store per test keeps stored amounts and the shown-hint flag from
        // leaking into the next test.
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        SatsAPI::ResetStaticState();
        UiSatsBalance::doneFirstCount = false;
        UiSatsBalance::fromCard = false;
        engine.Step(0.25f);
    }
    void TearDown() override {
        // Stays null when a test never called Build. The other objects hang under this root, so it
        // is the one handle the fixture has to release.
        if (root) engine::DestroyImmediate(root);
        Tavik::Core::CInvoker::CancelAll();
        SatsAPI::ResetStaticState();
        UiSatsBalance::doneFirstCount = false;
    }

    // Fields are wired before the first engine step, because the component starts on that step and
    // reads them then. The panel's 300 by 120 size matters: 120 is the open height expected later.
    void Build(bool withParticles = true) {
        root = SceneObject::Create("Balance");
        balance = root->AddComponent<UiSatsBalance>();
        balance->text = SceneObject::Create("Text", root->transform())->AddComponent<engine::UIText>();
        auto* panelObject = SceneObject::Create("CashOut", root->transform());
        panel = panelObject->AddComponent<engine::RectTransform>();
        panel->SetSizeDelta({300, 120});
        balance->cashOutDisplay = panel;
        balance->cashOutPrompt = SceneObject::Create("Hint", root->transform());
        balance->bigButton = SceneObject::Create("Button", root->transform())->AddComponent<engine::UIButton>();
        if (withParticles) {
            particles = SceneObject::Create("Coins", root->transform())->AddComponent<UICoinParticles>();
            balance->particles = particles;
        }
    }

    // The record is created only when absent, so a later report changes the amount and leaves the
    // rest as it was. The amount is set before the event is raised, so listeners already find the
    // new value.
    void Report(double satoshi) {
        if (!SatsAPI::localGameData) SatsAPI::localGameData = SatsGameData{};
        SatsAPI::localGameData->Satoshi = satoshi;
        SatsAPI::onGotGameData.Invoke();
    }
    // Fixed steps of 0.05 s, so 0.75 s is 15 frames and the midpoint checks are repeatable.
    void Run(float seconds) { engine.RunFor(seconds, 0.05f); }

    SceneObject* root = nullptr;
    UiSatsBalance* balance = nullptr;
    UICoinParticles* particles = nullptr;
    engine::RectTransform* panel = nullptr;
};

TEST_F(UiSatsBalanceTest, FirstReplyIsCountedUpOverOneAndAHalfSeconds) {
    Prefs().SetFloat(UiSatsBalance::kLastAmountKey, 10);
    Build();
    engine.Step(0.05f);  // starts: shows the stored amount
    EXPECT_EQ(balance->text->text, "10");
    Report(110);
    Run(0.75f);
    // Half of the 1.5 s has passed: 10 + 100 / 2 = 60. At an even rate one 0.05 s step moves about
    // 3.3, so a tolerance of 4 allows one frame of slack.
    EXPECT_NEAR(balance->ShownAmount(), 60, 4);
    // Brings the total to 1.55 s, just past the end of the count.
    Run(0.8f);
    EXPECT_EQ(balance->text->text, "110");
    EXPECT_FLOAT_EQ(Prefs().GetFloat(UiSatsBalance::kLastAmountKey), 110);
    EXPECT_EQ(particles->emittedCount(), 0);  // never coins before the first count
    EXPECT_TRUE(UiSatsBalance::doneFirstCount);
}

TEST_F(UiSatsBalanceTest, GainAfterTheFirstCountFliesAtMostFiftyCoins) {
    Build();
    engine.Step(0.05f);
    Report(10);
    // Lets the first count finish; a gain reported before that would not take the coin path.
    Run(2.2f);
    ASSERT_TRUE(UiSatsBalance::doneFirstCount);
    Report(130);  // a gain of 120
    EXPECT_EQ(particles->emittedCount(), 50);
    // Both keys are checked before time moves on: the new balance is stored with the report, not
    // when the coins land, so the stored 130 runs ahead of the text.
    EXPECT_FLOAT_EQ(Prefs().GetFloat(UiSatsBalance::kLastAmountKey), 130);
    EXPECT_FLOAT_EQ(Prefs().GetFloat(UiSatsBalance::kTargetAmountKey), 130);
    Run(3.0f);
    EXPECT_EQ(particles->inFlight(), 0);
    // The text stood at 10 and the 50 coins add one each: 10 + 50 = 60, although the gain was 120.
    EXPECT_EQ(balance->text->text, "60");  // one step per coin
    // The next reply counts the rest.
    Report(130);
    // The amount is unchanged, but the text still lags at 60, so the same report starts a timed
    // count over the missing 70.
    Run(1.6f);
    EXPECT_EQ(balance->text->text, "130");
}

TEST_F(UiSatsBalanceTest, FallingBalanceIsCountedDownWithoutCoins) {
    Build();
    engine.Step(0.05f);
    Report(80);
    Run(2.2f);
    Report(20);
    Run(0.75f);
    // Halfway from 80 down to 20 is 50.
    EXPECT_NEAR(balance->ShownAmount(), 50, 4);
    Run(0.8f);
    EXPECT_EQ(balance->text->text, "20");
    EXPECT_EQ(particles->emittedCount(), 0);
}

TEST_F(UiSatsBalanceTest, CashOutPanelOpensAtTheRoundedMinimumAndHintsOnce) {
    Build();
    engine.Step(0.05f);
    Report(4.5);  // rounds to 4
    Run(2.2f);
    // Build gave the panel a height of 120, so zero here shows that the component itself collapsed
    // it.
    EXPECT_FLOAT_EQ(panel->sizeDelta().y, 0);
    EXPECT_FALSE(balance->bigButton->interactable);
    EXPECT_FALSE(balance->cashOutPrompt->activeSelf());

    Report(5.5);  // rounds to 6; a gain of 1 flies as a coin, then the panel grows
    Run(2.6f);
    // Just the height is animated; the width keeps the value from Build.
    EXPECT_FLOAT_EQ(panel->sizeDelta().y, 120);
    EXPECT_FLOAT_EQ(panel->sizeDelta().x, 300);
    EXPECT_TRUE(balance->bigButton->interactable);
    EXPECT_TRUE(balance->cashOutPrompt->activeSelf());
    EXPECT_EQ(Prefs().GetInt(UiSatsBalance::kShownPromptKey), 1);
    // Long enough for the hint to hide itself again.
    Run(4.1f);
    EXPECT_FALSE(balance->cashOutPrompt->activeSelf());
    // The balance still qualifies, so the stored flag is what must keep the hint away on this
    // second refresh.
    balance->RefreshCashOut();
    Run(0.6f);
    EXPECT_FALSE(balance->cashOutPrompt->activeSelf());  // only once per install
}

TEST(RoundSatsTest, HalvesGoToTheEvenNeighbour) {
    EXPECT_EQ(RoundSats(12.5), 12);
    EXPECT_EQ(RoundSats(13.5), 14);
    EXPECT_EQ(RoundSats(4.5), 4);
    EXPECT_EQ(RoundSats(5.5), 6);
    EXPECT_EQ(RoundSats(-0.4), 0);
}

}  // namespace
