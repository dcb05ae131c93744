// The sats video and ad-revenue forwarding, on the services facade over the mediation
// stand-in and against the local reward backend: the impression revenue of the three
// mediation events reaching the backend's watched-ad report, none without revenue, the video
// reward carrying the revenue of the last report, and the availability poll ending with the
// screen.

#include "rewards/ui/UISatsRV.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/UISelectable.h"
#include "framework/runtime/CInvoker.h"
#include "rewards/AdRevenueListener.h"
#include "rewards/SatsAPI.h"
#include "services/RemoteConfigManager.h"
#include "tests/rewards/RewardsFixture.h"
#include "tests/services/ServicesFixture.h"
#include "tests/support/RewardBackend.h"

namespace {

using BitCoinSDK::AdRevenueListener;
using BitCoinSDK::UISatsRV;
using engine::JsonNode;
using engine::SceneObject;

// Follows ad revenue from the mediation events through AdRevenueListener and SatsAPI to the
// requests the backend has recorded. SetUp configures the ads and the server address, and StartAll
// then brings up the services, the client and the screen in that order. Tests either watch a video
// through the screen or raise the mediation events directly. Run moves game time, for loading and
// watching, while Until and Quiet wait for replies with the clocks still, so a test usually needs
// both before it reads the requests.
class UISatsRVTest : public Tavik::Testing::ServicesFixture {
protected:
    UISatsRVTest() : backend(rewardstest::SharedKeyOptions()) {}

    void SetUp() override {
        ServicesFixture::SetUp();
        engine::MainThread::SetMainThread();
        SatsAPI::ResetStaticState();
        // The address is set after the static state is reset and before StartAll activates the
        // client that connects to it.
        SatsAPI::devServerAddress = backend.baseUrl();
        PackagePropertyList(Tavik::Testing::Entry("IronSource_id", "test-app"));
        auto& sdk = Stand().mediation();
        // The SDK is ready after 0.2 s and each rewarded request is filled after another 0.2 s,
        // well within the 2 s that StartAll waits. A video then takes 2 s to watch.
        sdk.SetInitDelay(0.2);
        sdk.SetRewardedFill(1.0, 0.2);
        sdk.SetWatchSeconds(2.0);
        sdk.SetBannerFill(0.0, 0.2);  // no banner impressions in between
    }
    void TearDown() override {
        // Objects with children go first: the services fixture's own sweep expects flat roots.
        if (screenRoot) engine::DestroyImmediate(screenRoot.Get());
        SatsAPI::ResetStaticState();
        ServicesFixture::TearDown();
    }

    // Callers wrap this in ASSERT_NO_FATAL_FAILURE, because a failed ASSERT inside a helper leaves
    // just the helper, and the test would go on with a null screen.
    void StartAll() {
        StartServices();
        CreateSdkManager();
        Run(2.0);
        auto* client = SceneObject::Create("SatsAPI");
        client->SetActive(false);
        auto* api = client->AddComponent<SatsAPI>();
        api->server = SatsAPI::SERVER::DEV;
        api->SatsGameID = "hole";
        // The listener is added before the object is activated, so it is in place when the client
        // starts.
        client->AddComponent<AdRevenueListener>();
        client->SetActive(true);
        ASSERT_TRUE(Until([] { return SatsAPI::localGameData.has_value() && SatsAPI::SendsInFlight() == 0; }))
            << SatsAPI::baseUrl << " logged in: " << SatsAPI::isLoggedIn;
        auto* object = SceneObject::Create("SatsRV");
        screenRoot = object;
        object->SetActive(false);
        screen = object->AddComponent<UISatsRV>();
        screen->panel = SceneObject::Create("Panel", object->transform());
        screen->panel->SetActive(false);
        screen->acceptButton = SceneObject::Create("Accept", screen->panel->transform())->AddComponent<engine::UIButton>();
        screen->cancelButton = SceneObject::Create("Cancel", screen->panel->transform())->AddComponent<engine::UIButton>();
        object->SetActive(true);
    }

    // Zero-length frames (clocks still) until `done`, for replies of the local backend.
    bool Until(const std::function<bool()>& done) { return rewardstest::StepUntil(done); }
    // Idle for this fixture: no request in flight and nothing queued for the main thread. Recorded
    // requests are counted after this, so that a late one is not missed.
    bool Quiet() {
        return Until([] { return SatsAPI::SendsInFlight() == 0 && engine::MainThread::Pending() == 0; });
    }

    testsupport::RewardBackend backend;
    UISatsRV* screen = nullptr;
    engine::Ref<SceneObject> screenRoot;
};

TEST_F(UISatsRVTest, WatchedVideoReportsItsRevenueThenAsksForTheVideoReward) {
    ASSERT_NO_FATAL_FAILURE(StartAll());
    SatsAPI::ShowSatsRVScreen();
    ASSERT_TRUE(screen->panel->activeSelf());
    ASSERT_TRUE(screen->acceptButton->interactable);
    screen->acceptButton->Click();
    // Four seconds leave room for the 2 s video and its closing events.
    Run(4.0);
    ASSERT_TRUE(Quiet());
    Run(0.3);  // the video reward goes 0.2 s after the video
    ASSERT_TRUE(Quiet());
    const auto reports = backend.Requests("Sats/watchedAd");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_DOUBLE_EQ(reports[0].data["adRevenue"].get<double>(), 0.012);
    const auto rewards = backend.Requests("Sats/getGameRVReward");
    ASSERT_EQ(rewards.size(), 1u);
    // The reward request must carry the same revenue as the ad report before it, here with a small
    // tolerance for rounding.
    EXPECT_NEAR(rewards[0].data["adRevenue"].get<double>(), 0.012, 1e-6);
    // The stored revenue is used up by the reward request, so the next one cannot carry it a
    // second time.
    EXPECT_FLOAT_EQ(SatsAPI::lastAdRevenue(), 0.0f);
    EXPECT_FALSE(screen->panel->activeSelf());
    EXPECT_DOUBLE_EQ(SatsAPI::SatsBalance(), backend.Balance(SatsAPI::savedGUID()));
}

TEST_F(UISatsRVTest, EveryImpressionWithRevenueIsReportedAndNoneWithout) {
    ASSERT_NO_FATAL_FAILURE(StartAll());
    auto& sdk = Stand().mediation();
    // One object serves all the events, and its revenue is changed between them. Five events are
    // raised, and four of them have a revenue.
    platform::MediationAdInfo info;
    info.revenue = 0.004;
    sdk.InterstitialShowSucceeded.Invoke(info);
    info.revenue = 0.0004;
    sdk.BannerScreenPresented.Invoke(info);
    sdk.BannerScreenPresented.Invoke(info);  // every banner impression on its own
    info.revenue = 0.02;
    sdk.RewardedRewarded.Invoke("BTC_RV_SatsBonus", "sats", info);
    // This leaves the revenue absent, which is different from zero, and the event must then
    // produce no report.
    info.revenue.reset();
    sdk.InterstitialShowSucceeded.Invoke(info);
    ASSERT_TRUE(Quiet());
    const auto reports = backend.Requests("Sats/watchedAd");
    ASSERT_EQ(reports.size(), 4u);
    // Reports may arrive in a different order than the events, so they are compared as a sorted
    // collection. A multiset keeps both 0.0004 entries, where a plain set would merge them and
    // hide a lost banner report.
    std::multiset<double> revenues;
    for (const auto& r : reports) revenues.insert(r.data["adRevenue"].get<double>());
    EXPECT_EQ(revenues, (std::multiset<double>{0.004, 0.0004, 0.0004, 0.02}));
}

TEST_F(UISatsRVTest, NoVideoKeepsAcceptDisabledAndThePollEndsWithTheScreen) {
    // This has to come before StartAll, which loads the first video; it replaces the certain fill
    // from SetUp with none.
    Stand().mediation().SetRewardedFill(0.0, 0.2);
    ASSERT_NO_FATAL_FAILURE(StartAll());
    screen->Show();
    EXPECT_FALSE(screen->acceptButton->interactable);
    Run(1.05);
    // The count includes the availability poll. Comparing against it, and not a fixed number,
    // keeps the test independent of other repeating calls.
    const auto whileShown = Tavik::Core::CInvoker::Instance().listed().size();
    screen->cancelButton->Click();
    EXPECT_FALSE(screen->panel->activeSelf());
    Run(2.1);
    // Exactly one entry has gone, so closing the screen ended its own poll and left the others
    // running.
    EXPECT_EQ(Tavik::Core::CInvoker::Instance().listed().size(), whileShown - 1);
}

}  // namespace
