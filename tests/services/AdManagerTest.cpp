#include "services/AdManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/loop/Time.h"
#include "engine/storage/PreferenceStore.h"
#include "framework/runtime/AdActivity.h"
#include "framework/runtime/AdPolicyHooks.h"
#include "publisher/core/firebase/FirebaseRemoteConfig.h"
#include "tests/services/ServicesFixture.h"

namespace Tavik::Ads {
namespace {

using Tavik::Core::SDKManager;

// The whole road: the ad policy over the SDK facade, its mediated-only mechanisms, the
// mediation adapter and the mediation SDK's stand-in, with remote values from the stand-in's
// remote configuration.
class AdManagerTest : public Testing::ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        PackagePropertyList(Testing::Entry("IronSource_id", "test-app"));
        auto& sdk = Stand().mediation();
        // Initialisation and loading take 0.2 s each, well inside the two seconds that Start runs.
        // A watch lasts two seconds, which sets how long the tests run before they expect a close.
        sdk.SetInitDelay(0.2);
        sdk.SetInterstitialFill(1.0, 0.2);
        sdk.SetRewardedFill(1.0, 0.2);
        sdk.SetBannerFill(1.0, 0.2);
        sdk.SetWatchSeconds(2.0);
        // The notifications are static and the lambdas capture this fixture, so TearDown has to
        // remove both subscriptions before the fixture goes away.
        started_ = Tavik::Core::AdActivity::adStarted.Add([this] { events_.push_back("started"); });
        finished_ = Tavik::Core::AdActivity::adFinished.Add([this] { events_.push_back("finished"); });
    }
    void TearDown() override {
        Tavik::Core::AdActivity::adStarted.Remove(started_);
        Tavik::Core::AdActivity::adFinished.Remove(finished_);
        ServicesFixture::TearDown();
    }

    // Starts the services with these remote values and the SDK manager; runs until the
    // mediated ads are loaded.
    void Start(std::vector<std::pair<std::string, std::string>> remote = {}) {
        // Set before the services start, so that the first fetch already brings these values.
        for (auto& [key, value] : remote) Stand().analytics().SetRemoteValue(key, value);
        StartServices();
        CreateSdkManager();
        Run(2.0);
        // ASSERT macros need a function returning void, so Start cannot hand back a value. A
        // failure leaves Start and is recorded against the test.
        ASSERT_TRUE(TavikRemoteConfig::RemoteConfigManager::IsRemoteConfigReady());
        ASSERT_TRUE(Vandrel::Lumbra::LBSDK::initializationComplete);
    }

    // Gives the parameters of matching events in the order they were recorded, or an empty list
    // when none was sent.
    std::vector<engine::JsonNode> AnalyticsNamed(const std::string& name) {
        std::vector<engine::JsonNode> found;
        for (const auto& record : Stand().analytics().Events()) {
            if (record.name == name) found.push_back(record.params);
        }
        return found;
    }

    // The name is also the suffix of the remote switch interstitials_disabled_level_end used
    // below.
    AdVariantReference placement_{"level_end"};
    std::vector<std::string> events_;
    engine::Subscription started_, finished_;
};

// ---- Interstitial gate --------------------------------------------------------------------------

TEST_F(AdManagerTest, TheFirstInterstitialWaitsForNinetySecondsOfGameTime) {
    Start();
    // Sixty seconds since the last interstitial already satisfies the default interval, so the 80
    // seconds of game time are what refuses the ad. Ten more seconds lift that to 90.
    SDKManager::SetTimeInGame(80);
    AdManager::SetTimeFromLastInterstitial(60);
    EXPECT_FALSE(AdManager::IsInterstitialAvailable(placement_));
    // The game-time counter moves both counters once per second of game time.
    Run(10.0);
    EXPECT_GE(SDKManager::timeInGame(), 90);
    AdManager::interstitialCount = 0;
    int closed = 0;
    AdManager::ShowInterstitial(placement_, false, [&] { ++closed; });
    // The ad is on screen by now but not closed; the two-second watch ends within the next run.
    Run(0.5);
    EXPECT_EQ(Stand().mediation().CountCalls("ShowInterstitial"), 1u);
    EXPECT_EQ(AdManager::interstitialsShown, 1);
    Run(2.5);
    EXPECT_EQ(closed, 1);
    // Closing resets both the seconds and the count.
    EXPECT_LE(AdManager::timeFromLastInterstitial(), 1);
    EXPECT_EQ(AdManager::interstitialCount, 0);
    EXPECT_EQ(events_, (std::vector<std::string>{"started", "finished"}));
}

// One pacing situation: the state before a single request and whether that request should show an
// ad.
struct PacingCase {
    const char* name;
    const char* dependency;  // "" keeps the default (1)
    std::int32_t seconds;
    std::int32_t countBefore;
    bool shown;
};

class AdManagerPacingTest : public AdManagerTest, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(AdManagerPacingTest, PacingByTimeAndCount) {
    const PacingCase& c = GetParam();
    // Tests the first character: an empty text leaves the remote key unset, so the policy falls
    // back to its own default. The pointer itself must not be null.
    if (*c.dependency) {
        Start({{"INTERSTITIAL_AD_INTERVAL_DEPENDENCY", c.dependency}});
    } else {
        Start();
    }
    // Far above the 90 seconds needed for a first interstitial, so pacing alone decides.
    SDKManager::SetTimeInGame(1000);
    AdManager::SetTimeFromLastInterstitial(c.seconds);
    AdManager::interstitialCount = c.countBefore;
    int closedAtOnce = 0;
    AdManager::ShowInterstitial(placement_, false, [&] { ++closedAtOnce; });
    Run(0.2);
    EXPECT_EQ(Stand().mediation().CountCalls("ShowInterstitial"), c.shown ? 1u : 0u);
    // A refused request runs its callback at once. A shown ad is still playing after 0.2 s of its
    // two seconds, so its callback is still pending.
    EXPECT_EQ(closedAtOnce, c.shown ? 0 : 1);
}

// With the default both conditions must hold, so 59 seconds fails even with a count of 5. With "0"
// either is enough: 3600 seconds at count 0, or a count of 1 at 0 seconds; 3599 seconds at count 0
// meets neither. The case names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdManagerPacingTest,
    ::testing::Values(PacingCase{"TimeAndCountMet", "", 60, 0, true}, PacingCase{"TimeShort", "", 59, 5, false},
                      PacingCase{"OrTimeMet", "0", 3600, 0, true}, PacingCase{"OrSecondRequest", "0", 0, 1, true},
                      PacingCase{"OrNeitherMet", "0", 3599, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdManagerTest, TheNoAdsFlagAndTheRemoteSwitchesStopInterstitialsAndTheBanner) {
    // Set before the start, because the banner is requested during it.
    AdManager::SetAdsDisabled(1);
    Start({{"interstitials_disabled_level_end", "true"}});
    // The delayed banner of the start was refused.
    EXPECT_FALSE(AdManager::banerIsActive);
    EXPECT_EQ(Stand().mediation().CountCalls("LoadBanner"), 0u);
    SDKManager::SetTimeInGame(1000);
    AdManager::SetTimeFromLastInterstitial(1000);
    AdManager::interstitialCount = 1;
    // A placement the remote switch does not name, so it separates the two causes: clearing the
    // flag frees this one, while level_end stays refused by its switch.
    AdVariantReference other("menu");
    EXPECT_FALSE(AdManager::IsInterstitialAvailable(other));
    AdManager::SetAdsDisabled(0);
    EXPECT_TRUE(AdManager::IsInterstitialAvailable(other));
    EXPECT_FALSE(AdManager::IsInterstitialAvailable(placement_));
}

TEST_F(AdManagerTest, ReviewModeSwitchesEveryAdOffAndSendsNoReport) {
    // Review mode turns on here because the remote REVIEW_MODE text equals this version, so the
    // version must be set before the start.
    SDKManager::applicationVersion = "1.4";
    // With no video to offer, a rewarded request would normally send ad_fail, which gives the
    // empty report list at the end its meaning.
    Stand().mediation().SetRewardedFill(0.0, 0.2);
    Start({{"REVIEW_MODE", "1.4"}});
    EXPECT_TRUE(SDKManager::reviewMode);
    SDKManager::SetTimeInGame(1000);
    AdManager::SetTimeFromLastInterstitial(1000);
    EXPECT_FALSE(AdManager::IsInterstitialAvailable(placement_));
    EXPECT_FALSE(AdManager::IsRewardedAvailable(placement_, ""));
    // Starts as true, so that false proves the callback ran, and ran inside the call, since no
    // time passes before the check.
    bool result = true;
    AdManager::ShowRewarded(placement_, [&](bool ok) { result = ok; });
    EXPECT_FALSE(result);
    Run(3.0);
    EXPECT_FALSE(AdManager::banerIsActive);
    EXPECT_EQ(Stand().mediation().CountCalls("LoadBanner"), 0u);
    EXPECT_TRUE(AnalyticsNamed("ad_fail").empty());
}

// ---- Rewarded videos ----------------------------------------------------------------------------

TEST_F(AdManagerTest, AMissingVideoIsReportedOncePerSecondHoweverOftenAScreenAsks) {
    Stand().mediation().SetRewardedFill(0.0, 0.2);
    Start();
    AdVariantReference revive("RV_Revive");
    // Sixty questions spread over one second of frames.
    for (int frame = 0; frame < 60; ++frame) {
        EXPECT_FALSE(AdManager::IsRewardedAvailable(revive, ""));
        Run(1.0f / 60.0f, 1.0f / 60.0f);
    }
    Run(0.2);
    auto reports = AnalyticsNamed("ad_fail");
    // One second of asking can touch two reporting windows, so one or two reports are accepted,
    // but never one per frame.
    ASSERT_GE(reports.size(), 1u);
    EXPECT_LE(reports.size(), 2u);
    // The placement was given as RV_Revive; the report carries it in lower case.
    EXPECT_EQ(reports[0]["ad_location"], "rv_revive");
    EXPECT_EQ(reports[0]["ad_type"], "rewarded");
}

TEST_F(AdManagerTest, AWatchedVideoAnswersTrueAndFramesTheAdNotifications) {
    // With this pair of values a finished video clears the count, from 3 to 0, but leaves the
    // seconds running on from 40.
    Start({{"RESET_INTERSTITIAL_INTERVAL", "true"}, {"RV_RESET_INT_QUEUE", "false"}});
    ASSERT_TRUE(AdManager::IsRewardedAvailable(placement_, ""));
    AdManager::interstitialCount = 3;
    AdManager::SetTimeFromLastInterstitial(40);
    std::vector<bool> results;
    int started = 0;
    AdManager::ShowRewarded(placement_, [&](bool ok) { results.push_back(ok); }, "", [&] { ++started; });
    Run(0.2);
    EXPECT_TRUE(AdManager::isWatchingAd);
    EXPECT_EQ(started, 1);
    // The reward is decided one second after the close.
    Run(3.5);
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_FALSE(AdManager::isWatchingAd);
    EXPECT_EQ(events_, (std::vector<std::string>{"started", "finished"}));
    EXPECT_EQ(AdManager::interstitialCount, 0);
    EXPECT_GE(AdManager::timeFromLastInterstitial(), 40);
}

TEST_F(AdManagerTest, ASecondRequestAnswersThePendingOneWithFalse) {
    Start();
    std::vector<std::string> answers;
    AdManager::ShowRewarded(placement_, [&](bool ok) { answers.push_back(std::string("first:") + (ok ? "true" : "false")); });
    AdManager::ShowRewarded(placement_, [&](bool ok) { answers.push_back(std::string("second:") + (ok ? "true" : "false")); });
    // The first is answered at once; the second finds no video while the first one plays.
    EXPECT_EQ(answers, (std::vector<std::string>{"first:false", "second:false"}));
    // Covers the whole playback and the reward wait. Still two answers means the end of the first
    // video does not call a replaced callback again.
    Run(4.0);
    EXPECT_EQ(answers.size(), 2u);
}

TEST_F(AdManagerTest, AClosedVideoWithoutRewardAnswersFalse) {
    Stand().mediation().SetRewardedOutcome(platform::RewardedOutcome::Closed);
    Start();
    std::vector<bool> results;
    AdManager::ShowRewarded(placement_, [&](bool ok) { results.push_back(ok); });
    Run(4.0);
    // Comparing the whole list also shows that the callback ran exactly once.
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(engine::PreferenceStore::Current().GetInt("lbsdk_canceled_video"), 1);
}

TEST_F(AdManagerTest, FetchRVCallsBackOnceAvailableAndIgnoresASecondWaitForTheSameOwner) {
    Stand().mediation().SetRewardedFill(0.0, 0.2);
    Start();
    engine::SceneObject* screen = engine::SceneObject::Create("Screen");
    int first = 0, second = 0;
    AdManager::FetchRV(screen, placement_, [&] { ++first; });
    // Waits are kept per owner. The screen already has one, so this callback is dropped and its
    // counter stays at zero.
    AdManager::FetchRV(screen, placement_, [&] { ++second; });
    Run(1.5);
    EXPECT_EQ(first, 0);
    // The wait polls, so 1.5 s is enough for it to notice the video, call back and remove itself.
    Stand().mediation().SetRewardedAvailable(true);
    Run(1.5);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(AdManager::activeRvFetches.empty());

    engine::SceneObject* gone = engine::SceneObject::Create("Gone");
    // Without a video the next wait stays pending, which leaves time to destroy its owner.
    Stand().mediation().SetRewardedAvailable(false);
    AdManager::FetchRV(gone, placement_, [&] { ++second; });
    engine::DestroyImmediate(gone);
    // Opened before time moves on, so it catches the message logged when the poll finds the owner
    // gone. The wait is then removed without running its callback.
    engine::LogCapture log;
    Run(1.5);
    EXPECT_TRUE(log.Contains("owner is null"));
    EXPECT_TRUE(AdManager::activeRvFetches.empty());
    EXPECT_EQ(second, 0);
}

TEST_F(AdManagerTest, TheFrameworkReachesThePolicyThroughItsHooks) {
    Start();
    EXPECT_TRUE(Tavik::Core::AdPolicyHooks::IsRewardedAvailable(placement_, ""));
    // The check alters the reference it receives: an empty type reads NONE afterwards.
    AdVariantReference empty("");
    EXPECT_FALSE(Tavik::Core::AdPolicyHooks::IsRewardedAvailable(empty, "") && empty.type != "NONE");
    EXPECT_EQ(empty.type, "NONE");
}

// ---- Banner -------------------------------------------------------------------------------------

TEST_F(AdManagerTest, TheBannerComesOneSecondOfGameTimeAfterAdsStartAndStaysOffOnceHidden) {
    // Start is not used here, as its two seconds would carry the test past the moment the banner
    // appears.
    StartServices();
    CreateSdkManager();
    // Ads start at once (no waits configured); the banner waits a second of game time.
    Run(0.5);
    EXPECT_FALSE(AdManager::banerIsActive);
    Run(1.0);
    EXPECT_TRUE(AdManager::banerIsActive);
    // The active flag is set when the banner is requested; loading takes another 0.2 s before it
    // is displayed.
    Run(1.0);
    EXPECT_TRUE(Stand().mediation().isBannerDisplayed());
    EXPECT_TRUE(Vandrel::Lumbra::LBSDK::IsBannerVisible());
    AdManager::HideBanner();
    Run(0.2);
    EXPECT_FALSE(Stand().mediation().isBannerDisplayed());
    // A later show request does not undo the hide.
    AdManager::ShowBanner();
    Run(0.2);
    EXPECT_FALSE(Stand().mediation().isBannerDisplayed());
}

}  // namespace
}  // namespace Tavik::Ads
