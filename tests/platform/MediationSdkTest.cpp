#include "platform/MediationSdk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/MainThread.h"
#include "platform/Platform.h"

namespace platform {
namespace {

class MediationSdkTest : public ::testing::Test {
protected:
    // Takes the main-thread role for the test's own thread before anything is queued. The two
    // times set here are what the Advance amounts below are measured against: 0.5 s to initialise,
    // 2.0 s to watch a video.
    void SetUp() override {
        engine::MainThread::SetMainThread();
        sdk().SetInitDelay(0.5);
        sdk().SetWatchSeconds(2.0);
    }
    LocalMediationSdk& sdk() { return (*platform_).mediation(); }
    // Moves the stand-ins' clock and runs what came due on the main thread.
    void Advance(double seconds) {
        (*platform_).dispatcher().Advance(seconds);
        engine::MainThread::Drain();
    }
    ScopedPlatform platform_;
};

TEST_F(MediationSdkTest, NothingLoadsBeforeTheInitialisationCompletes) {
    int completed = 0;
    auto token = sdk().InitializationCompleted.Add([&] { ++completed; });
    sdk().LoadInterstitial();
    sdk().Init("key");
    sdk().Init("key");
    Advance(0.4);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(sdk().IsInterstitialReady());
    // The clock now stands at 0.6 s, past the delay of 0.5 s. The second Init is recorded as a
    // call but brings no second completion.
    Advance(0.2);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(sdk().CountCalls("Init"), 2u);
    sdk().InitializationCompleted.Remove(token);
}

TEST_F(MediationSdkTest, ScriptedLoadsComeAfterTheLatencyInOrder) {
    // With a fill of 0.0 an unscripted load fails, so the one "ready" can come from nothing but
    // the script. The latency of 0.3 s matches each Advance after a load.
    sdk().SetInterstitialFill(0.0, 0.3);
    sdk().ScriptInterstitialLoads({false, true});
    std::vector<std::string> answers;
    auto ready = sdk().InterstitialReady.Add([&](const MediationAdInfo&) { answers.push_back("ready"); });
    auto failed = sdk().InterstitialLoadFailed.Add([&](const std::string&) { answers.push_back("failed"); });
    sdk().Init("key");
    Advance(0.5);
    sdk().LoadInterstitial();
    Advance(0.3);
    sdk().LoadInterstitial();
    Advance(0.3);
    sdk().LoadInterstitial();  // the script is used up: the fill rate of 0 decides
    Advance(0.3);
    EXPECT_EQ(answers, (std::vector<std::string>{"failed", "ready", "failed"}));
    sdk().InterstitialReady.Remove(ready);
    sdk().InterstitialLoadFailed.Remove(failed);
}

TEST_F(MediationSdkTest, AShownRewardedVideoReportsItsOutcomeAndAnImpressionOnTheWorker) {
    sdk().SetRewardedFill(1.0, 0.1);
    std::vector<std::string> events;
    std::atomic<bool> impressionOnWorker{false};
    auto opened = sdk().RewardedOpened.Add([&](const MediationAdInfo&) { events.push_back("opened"); });
    auto rewarded = sdk().RewardedRewarded.Add(
        [&](const std::string& placement, const std::string&, const MediationAdInfo&) { events.push_back("rewarded:" + placement); });
    auto closed = sdk().RewardedClosed.Add([&](const MediationAdInfo&) { events.push_back("closed"); });
    auto impression = sdk().ImpressionDataReady.Add([&](const MediationImpressionData& data) {
        impressionOnWorker = !engine::MainThread::IsCurrent() && data.revenue.has_value();
    });
    sdk().Init("key");
    Advance(0.7);  // initialised; the video loads in the next 0.1 s
    Advance(0.2);
    // No load was asked for: the video becomes available by itself once the initialisation is
    // over.
    ASSERT_TRUE(sdk().IsRewardedVideoAvailable());
    sdk().ShowRewardedVideo("revive");
    // Outlasts the 2.0 s of watching, so the reward and the closing both fall within this step.
    Advance(2.1);
    Advance(0.0);  // the impression raised with the opening runs on the worker
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "rewarded:revive", "closed"}));
    EXPECT_TRUE(impressionOnWorker.load());
    sdk().RewardedOpened.Remove(opened);
    sdk().RewardedRewarded.Remove(rewarded);
    sdk().RewardedClosed.Remove(closed);
    sdk().ImpressionDataReady.Remove(impression);
}

TEST_F(MediationSdkTest, AShowWithoutAnAdFails) {
    int failed = 0;
    auto token = sdk().InterstitialShowFailed.Add([&](const std::string&, const MediationAdInfo&) { ++failed; });
    sdk().Init("key");
    Advance(0.6);
    sdk().ShowInterstitial("level_end");
    // Moves no time but still runs what is already due and drains the queue, which is enough for
    // the failure to arrive.
    Advance(0.0);
    EXPECT_EQ(failed, 1);
    sdk().InterstitialShowFailed.Remove(token);
}

TEST_F(MediationSdkTest, NotificationsAndSocialEventsAreRecorded) {
    auto& notifications = (*platform_).notifications();
    EXPECT_FALSE(notifications.HasPermission("post"));
    notifications.RequestPermission("post");
    EXPECT_TRUE(notifications.HasPermission("post"));
    auto& social = (*platform_).social();
    social.Init();
    EXPECT_FALSE(social.IsInitialized());
    Advance(1.0);
    EXPECT_TRUE(social.IsInitialized());
    social.LogAppEvent("First_Load");
    EXPECT_EQ(social.AppEvents(), std::vector<std::string>{"First_Load"});
}

}  // namespace
}  // namespace platform
