#include "publisher/sdk/IronSourceProvider.h"

#include <gtest/gtest.h>

#include "engine/loop/Time.h"
#include "engine/storage/PreferenceStore.h"
#include "publisher/core/consent/IConsentService.h"
#include "publisher/core/services/Core.h"
#include "publisher/sdk/AdImpressionTracker.h"
#include "tests/publisher/sdk/SdkFixture.h"

namespace Vandrel::Lumbra {
namespace {

// The adapter as the facade makes it, against the mediation SDK's stand-in.
class IronSourceProviderTest : public Testing::SdkFixture {
protected:
    // The app id must be packaged before the facade starts. Tests that need further entries
    // package a list again and repeat this id in it.
    void SetUp() override {
        SdkFixture::SetUp();
        PackagePropertyList(Testing::Entry("IronSource_id", "test-app"));
    }

    // Starts services and facade; runs until the adapter exists (it starts the SDK, whose
    // initialisation completes after its delay).
    IronSourceProvider* Start(platform::ConsentAnswer consent = platform::ConsentAnswer::Granted) {
        StartServices(consent);
        LBSDK::StartLBSDK();
        Run(0.1);
        auto* provider = dynamic_cast<IronSourceProvider*>(LBSDK::Instance()->adsProvider);
        // The fatal ASSERT macros need a function returning void, so a missing adapter is recorded
        // here and the null pointer is still returned to the test.
        EXPECT_NE(provider, nullptr);
        return provider;
    }

    std::size_t Loads() { return Stand().mediation().CountCalls("LoadInterstitial"); }
};

TEST_F(IronSourceProviderTest, TheRetryDelayGrowsAsTwoToTheHalfAttemptAndIsBounded) {
    // The delay is 2^(attempt / 2): 2^0.5 = 1.414, 2^1 = 2 and 2^1.5 = 2.828. Attempt 40 would
    // give 2^20, over a million seconds, so the upper bound applies.
    EXPECT_NEAR(IronSourceProvider::RetryDelay(1), 1.414f, 0.001f);
    EXPECT_NEAR(IronSourceProvider::RetryDelay(2), 2.0f, 0.001f);
    EXPECT_NEAR(IronSourceProvider::RetryDelay(3), 2.828f, 0.001f);
    EXPECT_FLOAT_EQ(IronSourceProvider::RetryDelay(40), IronSourceProvider::MaxRetryInterstitialDelay);
}

// Three failed loads wait about 1.41 s, 2 s and 2.83 s before the next attempts (each load
// answers after the stand-in's 0.2 s); a success resets the count.
TEST_F(IronSourceProviderTest, FailedInterstitialLoadsAreRetriedWithTheGrowingDelay) {
    Stand().mediation().ScriptInterstitialLoads({false, false, false, true});
    IronSourceProvider* provider = Start();
    std::vector<float> loads;
    // The listener is attached after Start() has already run 0.1 s and still sees all four
    // requests, so the first load comes later than that.
    provider->GetInterstitialRequestEvent().Add(provider, [&] { loads.push_back(engine::Time::realtimeSinceStartup()); });
    // The gaps add up to about 1.61 + 2.2 + 3.03 = 6.84 s, well within the ten seconds. Steps of
    // 0.02 s keep the rounding to whole frames inside the tolerance of 0.05 s.
    Run(10.0, 0.02f);
    ASSERT_EQ(loads.size(), 4u);
    EXPECT_NEAR(loads[1] - loads[0], 0.2f + 1.414f, 0.05f);
    EXPECT_NEAR(loads[2] - loads[1], 0.2f + 2.0f, 0.05f);
    EXPECT_NEAR(loads[3] - loads[2], 0.2f + 2.828f, 0.05f);
    EXPECT_EQ(provider->retryInterstitialAttempt, 0.0f);
    EXPECT_TRUE(provider->IsInterstitialReady("level_end"));
}

TEST_F(IronSourceProviderTest, ALoadUnderWayBlocksNewLoadsForFiveSeconds) {
    // With an answer only after 30 s, the first load stays open for the whole test, so the time
    // limit alone can allow a second one.
    Stand().mediation().SetInterstitialFill(1.0, 30.0);  // the SDK does not answer in time
    Start();
    Run(0.3);
    EXPECT_EQ(Loads(), 1u);
    LBSDK::StartCachingInterstitial();
    Run(4.0);
    LBSDK::StartCachingInterstitial();
    // The first load began at most 0.4 s before the four-second wait, so it is now between 4.0 and
    // 4.4 s old and still blocks. One second later it is past five seconds, and the next call
    // reaches the SDK.
    EXPECT_EQ(Loads(), 1u);
    Run(1.0);
    LBSDK::StartCachingInterstitial();
    EXPECT_EQ(Loads(), 2u);
}

TEST_F(IronSourceProviderTest, ARewardReportedAfterTheCloseStillCounts) {
    Stand().mediation().SetRewardedOutcome(platform::RewardedOutcome::Rewarded, /*rewardAfterClose=*/true, 0.5);
    Start();
    Run(0.6);
    int success = 0, cancel = 0;
    LBSDK::VideoSuccessEvent.Add(LBSDK::Instance(), [&] { ++success; });
    LBSDK::VideoCancelEvent.Add(LBSDK::Instance(), [&] { ++cancel; });
    ASSERT_TRUE(LBSDK::IsRewardedReady("revive", true));
    LBSDK::ShowRewarded("revive");
    // The show is counted in the preferences right after the call, before the outcome is known.
    EXPECT_EQ(engine::PreferenceStore::Current().GetInt("lbsdk_showed_video"), 1);
    Run(2.2);  // closed, the reward not yet reported
    EXPECT_FALSE(LBSDK::IsRewardedShowed());
    // The close alone decides nothing. A cancel raised here would come before the late reward,
    // which still arrives within the one-second wait that precedes a cancel.
    EXPECT_EQ(success + cancel, 0);
    Run(1.0);
    EXPECT_EQ(success, 1);
    EXPECT_EQ(cancel, 0);
}

TEST_F(IronSourceProviderTest, AVideoClosedWithoutRewardIsACancelOneSecondLater) {
    Stand().mediation().SetRewardedOutcome(platform::RewardedOutcome::Closed);
    Start();
    Run(0.6);
    int cancel = 0;
    LBSDK::VideoCancelEvent.Add(LBSDK::Instance(), [&] { ++cancel; });
    LBSDK::ShowRewarded("revive");
    Run(2.5);
    // No cancel after 2.5 s but one after 3.3 s: with the one-second wait, the close falls between
    // 1.5 and 2.3 s after the show.
    EXPECT_EQ(cancel, 0);
    Run(0.8);
    EXPECT_EQ(cancel, 1);
    EXPECT_EQ(engine::PreferenceStore::Current().GetInt("lbsdk_canceled_video"), 1);
}

TEST_F(IronSourceProviderTest, AVideoThatCannotShowFailsAtTheEndOfTheFrame) {
    // A fill of zero leaves no video to show.
    Stand().mediation().SetRewardedFill(0.0, 0.2);
    Start();
    Run(0.6);
    int failed = 0;
    LBSDK::VideoFailEvent.Add(LBSDK::Instance(), [&] { ++failed; });
    LBSDK::ShowRewarded("revive");
    // The event is not raised inside ShowRewarded(), so the caller has returned before its handler
    // runs.
    EXPECT_EQ(failed, 0);
    Run(0.1);
    EXPECT_EQ(failed, 1);
}

TEST_F(IronSourceProviderTest, ABannerHiddenWhileLoadingIsHiddenOnArrival) {
    IronSourceProvider* provider = Start();
    Run(0.3);
    int shown = 0;
    provider->BannerShowEvent().Add(provider, [&] { ++shown; });
    provider->ShowBanner();
    provider->HideBanner();
    // bannerShowed follows the last request and drops at once, although the load is still under
    // way.
    EXPECT_FALSE(provider->bannerShowed);
    Run(0.5);
    // The arriving banner raises the show event once, stays in the cache and ends up hidden, since
    // the hide request came before it.
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(provider->isBannerCached);
    EXPECT_FALSE(provider->isBannerVisible);
    EXPECT_FALSE(Stand().mediation().isBannerDisplayed());
    // Shown again from the cache at once.
    provider->ShowBanner();
    // The adapter's flag changes within the call, while the SDK's own state is checked only after
    // frames have run.
    EXPECT_TRUE(provider->isBannerVisible);
    Run(0.1);
    EXPECT_TRUE(Stand().mediation().isBannerDisplayed());
}

TEST_F(IronSourceProviderTest, ABannerAskedForBeforeTheSdkStartedIsLoadedOnceItHas) {
    Stand().mediation().SetInitDelay(2.5);
    IronSourceProvider* provider = Start();
    provider->ShowBanner();
    // With the 0.1 s from Start() this makes 2.1 s, short of the 2.5 s initialisation. The
    // following 1.2 s pass it, and the remembered request leads to a single load.
    Run(2.0);
    EXPECT_EQ(Stand().mediation().CountCalls("LoadBanner"), 0u);
    Run(1.2);
    EXPECT_EQ(Stand().mediation().CountCalls("LoadBanner"), 1u);
    Run(0.5);
    EXPECT_TRUE(provider->isBannerVisible);
}

// The report comes on the SDK's worker thread; everything it reaches runs on the main thread.
TEST_F(IronSourceProviderTest, ImpressionRevenueFromTheWorkerThreadReachesTrackingAnalyticsAndAttribution) {
    Testing::ScriptedAttribution& attribution = scriptedAttribution;
    // Set before Start(), so the scripted backend is in place when the facade starts.
    AppsFlyerProvider::Backend() = &attribution;
    IronSourceProvider* provider = Start();
    Run(0.3);
    platform::MediationImpressionData data{0.25, "network_a", "interstitial", "level_end", "network_a_instance"};
    Stand().mediation().EmitImpression(data, platform::CallbackThread::Worker);
    // An impression without a revenue value must leave no trace: the tracker, the analytics events
    // and the attribution revenues below each hold one entry, from the first report.
    platform::MediationImpressionData noRevenue{std::nullopt, "network_a", "banner", "b", "i"};
    Stand().mediation().EmitImpression(noRevenue, platform::CallbackThread::Worker);
    // The reports are made on the worker thread, so frames have to run before the main thread has
    // handled them.
    Run(0.1);

    EXPECT_EQ(provider->impressionTracker->impressions(), 1);
    EXPECT_DOUBLE_EQ(provider->impressionTracker->lifetimeRevenue, 0.25);
    std::vector<engine::JsonNode> impressions;
    for (const auto& record : Stand().analytics().Events()) {
        if (record.name == "ad_impression") impressions.push_back(record.params);
    }
    ASSERT_EQ(impressions.size(), 1u);
    EXPECT_EQ(impressions[0]["ad_platform"], "ironSource");
    EXPECT_EQ(impressions[0]["ad_source"], "network_a");
    EXPECT_EQ(impressions[0]["ad_format"], "interstitial");
    EXPECT_EQ(impressions[0]["ad_unit_name"], "level_end");
    EXPECT_EQ(impressions[0]["currency"], "USD");
    EXPECT_DOUBLE_EQ(impressions[0]["value"].get<double>(), 0.25);
    ASSERT_EQ(attribution.revenues.size(), 1u);
    EXPECT_EQ(attribution.revenues[0].mediation, 0);
    // The same key carries different values: analytics gets the placement, "level_end", while
    // attribution gets the instance name.
    EXPECT_EQ(attribution.revenues[0].additional.at("ad_unit_name"), "network_a_instance");
}

TEST_F(IronSourceProviderTest, DisabledImpressionTrackingStillSendsAnalyticsAndAttribution) {
    Testing::ScriptedAttribution& attribution = scriptedAttribution;
    AppsFlyerProvider::Backend() = &attribution;
    PackagePropertyList(Testing::Entry("IronSource_id", "test-app") +
                        Testing::Entry("LBSDK_DISABLE_SENDING_IMPRESSION_DATA_IS", "TRUE"));
    IronSourceProvider* provider = Start();
    Run(0.3);
    Stand().mediation().EmitImpression({0.5, "n", "rewarded_video", "p", "i"}, platform::CallbackThread::Worker);
    Run(0.1);
    // The setting stops the tracker's own count only; the revenue still reaches attribution.
    EXPECT_EQ(provider->impressionTracker->impressions(), 0);
    EXPECT_EQ(attribution.revenues.size(), 1u);
}

TEST_F(IronSourceProviderTest, TheSegmentCarriesCustomEntriesTheAdSourceAndThePayingFlag) {
    PackagePropertyList(Testing::Entry("IronSource_id", "test-app") +
                        Testing::Entry("ironsource_custom_segment_name_1", "tier") +
                        Testing::Entry("ironsource_custom_segment_value_1", "gold") +
                        Testing::Entry("ironsource_custom_segment_name_2", "empty"));
    // Preferences and properties are written before Start(), as the segment is read back from the
    // SDK right after it.
    engine::PreferenceStore::Current().SetString("LBSDK_ad_source", "a-b_c d");
    engine::PreferenceStore::Current().SetInt("LB_HAVE_SUBSCRIPTION", 1);
    Start();
    const platform::MediationSegment segment = Stand().mediation().segment();
    EXPECT_EQ(segment.paying, 1);
    EXPECT_EQ(segment.custom.at("tier"), "gold");
    // The second entry has a name but no value, so it is left out instead of being sent empty.
    EXPECT_EQ(segment.custom.count("empty"), 0u);
    // The hyphen, the underscore and the space are removed from the stored source, so "a-b_c d"
    // becomes "abcd".
    EXPECT_EQ(segment.custom.at("AdSource"), "abcd");
    // The value travels as text; std::stoll throws if it does not start with a number, which fails
    // the test as well.
    EXPECT_GT(std::stoll(segment.custom.at("RAMMemory")), 0);
}

// Settings reach the SDK before it starts: consent, do-not-sell and the networks' privacy.
TEST_F(IronSourceProviderTest, ConsentIsAppliedBeforeTheStartAndAgainWhenItChanges) {
    Testing::ScriptedAttribution& attribution = scriptedAttribution;
    AppsFlyerProvider::Backend() = &attribution;
    Stand().consent().SetAnswer("mo9Qtaaw7rrQ_w", platform::ConsentAnswer::Denied);
    Start(platform::ConsentAnswer::Denied);
    auto& sdk = Stand().mediation();
    EXPECT_FALSE(sdk.consent());
    EXPECT_EQ(sdk.metaData().at("do_not_sell"), "true");
    EXPECT_EQ(sdk.userId(), "");  // no device identifier without consent
    std::vector<std::string> names;
    // Flattens the recorded calls to "name(argument)" in call order, so that comparing positions
    // compares times. The list is a snapshot from before the later consent change.
    for (const auto& call : sdk.Calls()) names.push_back(call.name + (call.argument.empty() ? "" : "(" + call.argument + ")"));
    // A call that was not made gets the position names.size(), so a missing privacy or consent
    // call also fails the comparisons with Init.
    auto position = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(position("SetNetworkPrivacy(Moloco:consent=false,doNotSell=true)"), position("Init(test-app)"));
    EXPECT_LT(position("SetConsent(false)"), position("Init(test-app)"));
    // Not sent while consent is denied; the count of one at the end shows that the grant triggers
    // it.
    EXPECT_EQ(sdk.CountCalls("SetNetworkDataProcessingOptions"), 0u);

    // The player grants consent in the settings page during the run.
    auto task = Mirelo::Core::GetService<Mirelo::IConsentService>()->OpenConsentManagementAsync();
    Run(0.1);
    ASSERT_TRUE(Stand().consent().AnswerDialog({{"4aewwI226", true}, {"mo9Qtaaw7rrQ_w", true}}, false));
    Run(0.5);
    // The new answer reaches the running SDK without another Start(): do-not-sell is reversed and
    // the device identifier is now handed over.
    EXPECT_TRUE(sdk.consent());
    EXPECT_EQ(sdk.metaData().at("do_not_sell"), "false");
    EXPECT_EQ(sdk.userId(), "device-1234");
    EXPECT_EQ(sdk.CountCalls("SetNetworkDataProcessingOptions"), 1u);
}

}  // namespace
}  // namespace Vandrel::Lumbra
