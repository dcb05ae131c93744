/*
 * Sends events through the static analytics managers and compares what reaches two receivers: the
 * analytics service's record and the social SDK's list of calls. Level and play counters are
 * attached to each game event before that event changes them. Plain events are mirrored to the
 * social SDK, which may start later than the first event, so the order of its calls is checked as
 * well. The mirror also works when no analytics service was started.
 */
#include "services/AnalyticsManager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "publisher/sdk/DeviceSdks.h"
#include "tests/services/ServicesFixture.h"

namespace TavikAnalytics {
namespace {

class AnalyticsManagerTest : public Tavik::Testing::ServicesFixture {
protected:
    // Returns a copy, so a list taken earlier does not grow with later events.
    std::vector<platform::AnalyticsRecord> Events() { return Stand().analytics().Events(); }
};

TEST_F(AnalyticsManagerTest, LevelEventsCarryTheCountersAsTheyStoodBefore) {
    StartServices();
    // The counters begin at 0 and 0. A start sends them and then raises the plays to 1; a
    // completion sends level 0 with 1 play, then moves to level 1 and sets the plays back to 0.
    // The second start therefore sends 1 and 0, and the upgrade and skin events after it send 1
    // and 1 without changing either.
    SlabwellAnalyticsManager::OnLevelStart();
    SlabwellAnalyticsManager::OnLevelComplete();
    SlabwellAnalyticsManager::OnLevelStart();
    SlabwellAnalyticsManager::OnBuyUpgrade("SpeedUpgrade");
    SlabwellAnalyticsManager::OnUnlockSkin("Donut", "Collected");

    auto events = Events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].name, "OnLevelStart");
    EXPECT_EQ(events[0].params, (engine::JsonNode{{"Level", "0"}, {"NumPlays", "0"}}));
    EXPECT_EQ(events[1].name, "OnLevelComplete");
    EXPECT_EQ(events[1].params, (engine::JsonNode{{"Level", "0"}, {"NumPlays", "1"}}));
    EXPECT_EQ(events[2].params, (engine::JsonNode{{"Level", "1"}, {"NumPlays", "0"}}));
    EXPECT_EQ(events[3].params, (engine::JsonNode{{"Level", "1"}, {"NumPlays", "1"}, {"Upgrade", "SpeedUpgrade"}}));
    EXPECT_EQ(events[4].params,
              (engine::JsonNode{{"Action", "Collected"}, {"Level", "1"}, {"NumPlays", "1"}, {"Skin", "Donut"}}));
    EXPECT_EQ(SlabwellAnalyticsManager::numPlays(), 1);
    EXPECT_EQ(SlabwellAnalyticsManager::levelNum(), 1);
}

// Through the social-network wrapper: an event before the SDK is up is held and sent, in
// order, once the wrapper has passed the consents.
TEST_F(AnalyticsManagerTest, OnlyEventsWithoutParametersReachTheSocialSdkAfterTheConsents) {
    StartServices();
    AnalyticsManager::TrackEvent("Before_Social");
    EXPECT_TRUE(Stand().social().AppEvents().empty());
    Vandrel::Lumbra::SocialSdk::Init();
    Run(0.5);
    AnalyticsManager::TrackEvent("First_Load");
    AnalyticsManager::TrackEvent("With_Params", EventParameters{{"a", "1"}});
    EXPECT_EQ(Stand().social().AppEvents(), (std::vector<std::string>{"Before_Social", "First_Load"}));
    // Consents and events share one call list, so positions in it show their order. A missing
    // consent call would give the end position and fail the comparison.
    const auto calls = Stand().social().Calls();
    const auto consent = std::find(calls.begin(), calls.end(), "SetAutoLogAppEventsEnabled false");
    const auto held = std::find(calls.begin(), calls.end(), "AppEvent Before_Social");
    EXPECT_LT(consent, held);
    // The analytics service received all three, including the one with parameters that the social
    // SDK did not get.
    EXPECT_EQ(Events().size(), 3u);
}

TEST_F(AnalyticsManagerTest, WithoutAnAnalyticsServiceTheSocialMirrorStillApplies) {
    // StartServices is left out on purpose, so there is no analytics service to receive the event.
    Vandrel::Lumbra::SocialSdk::Init();
    Run(0.5);
    AnalyticsManager::TrackEvent("First_Load");
    EXPECT_EQ(Stand().social().AppEvents(), std::vector<std::string>{"First_Load"});
    EXPECT_TRUE(Events().empty());
}

}  // namespace
}  // namespace TavikAnalytics
