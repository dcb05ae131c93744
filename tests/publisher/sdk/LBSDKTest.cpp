#include "publisher/sdk/LBSDK.h"

#include <gtest/gtest.h>

#include "engine/loop/Time.h"
#include "engine/storage/PreferenceStore.h"
#include "publisher/core/consent/IConsentService.h"
#include "publisher/core/firebase/FirebaseRemoteConfig.h"
#include "publisher/sdk/AdMechanisms.h"
#include "publisher/sdk/DeviceSdks.h"
#include "publisher/sdk/IronSourceProvider.h"
#include "tests/publisher/sdk/SdkFixture.h"

namespace Vandrel::Lumbra {
namespace {

class LBSDKTest : public Testing::SdkFixture {
protected:
    void SetUp() override {
        SdkFixture::SetUp();
        started_ = LBSDK::InitializationStartEvent.Add([this] { startedAt_ = engine::Time::realtimeSinceStartup(); });
    }
    void TearDown() override {
        LBSDK::InitializationStartEvent.Remove(started_);
        SdkFixture::TearDown();
    }

    bool AdsStarted() const { return startedAt_ >= 0.0f; }

    float startedAt_ = -1.0f;
    engine::Subscription started_;
};

TEST_F(LBSDKTest, ThePropertyListGivesTextValuesOfItsRootDictionary) {
    auto values = LBSDK::ParsePropertyList(
        "<plist><dict><key>a</key><string>TRUE</string><key>n</key><real>2.5</real><key>b</key><true/>"
        "<key>list</key><array><string>x</string></array></dict></plist>");
    ASSERT_TRUE(values);
    EXPECT_EQ(values->at("a"), "TRUE");
    EXPECT_EQ(values->at("n"), "2.5");
    EXPECT_EQ(values->at("b"), "True");
    EXPECT_EQ(values->count("list"), 0u);
    EXPECT_FALSE(LBSDK::ParsePropertyList("<plist><array/></plist>"));
    EXPECT_FALSE(LBSDK::ParsePropertyList("not xml <"));
}

TEST_F(LBSDKTest, OneFacadeHoweverOftenItIsStarted) {
    PackagePropertyList(Testing::Entry("appId", "com.example"));
    LBSDK* first = LBSDK::Instance();
    LBSDK::StartLBSDK();
    LBSDK::StartLBSDK();
    EXPECT_EQ(LBSDK::Instance(), first);
    EXPECT_EQ(engine::FindObjectsOfType<LBSDK>().size(), 1u);
    EXPECT_EQ(LBSDK::GetAppId(), "com.example");
    EXPECT_TRUE(first->isFirstSession);
    EXPECT_EQ(engine::PreferenceStore::Current().GetInt(LBSDK::FirstSessionKey, 1), 0);
}

TEST_F(LBSDKTest, RemoteValuesWinOverLocalOnesUnlessEmpty) {
    PackagePropertyList(Testing::Entry("color", "local") + Testing::Entry("size", "local"));
    Stand().analytics().SetRemoteValue("color", "remote");
    Stand().analytics().SetRemoteValue("size", "");
    StartServices();
    LBSDK::StartLBSDK();
    Run(1.5);
    EXPECT_EQ(LBSDK::GetParameter("color"), "remote");
    EXPECT_EQ(LBSDK::GetParameter("size"), "local");
    EXPECT_EQ(LBSDK::GetParameter("none"), "");
}

// The start-up order against the service core: the facade exists before the core; the core's
// start runs the provider check, which creates the attribution provider and the banner
// mechanism and, with no waits configured, starts the adapter at the end of the frame.
TEST_F(LBSDKTest, StartsBeforeTheCoreAndStartsAdsOnceTheCoreIsUp) {
    PackagePropertyList(Testing::Entry("IronSource_id", "app"));
    LBSDK::StartLBSDK();
    LBSDK* sdk = LBSDK::Instance();
    EXPECT_FALSE(sdk->appsFlyer);
    EXPECT_FALSE(LBSDK::IsRewardedReady("x", true));
    StartServices();
    EXPECT_TRUE(sdk->appsFlyer);
    EXPECT_TRUE(sdk->adsInitialized);
    EXPECT_FALSE(AdsStarted());
    Run(0.1);
    EXPECT_TRUE(AdsStarted());
    ASSERT_NE(sdk->adsProvider, nullptr);
    EXPECT_EQ(Stand().mediation().CountCalls("Init"), 1u);
    // A consent change afterwards creates nothing new.
    sdk->CheckAndInitProviders();
    Run(0.2);
    EXPECT_EQ(Stand().mediation().CountCalls("Init"), 1u);
}

// The facade tells the game once that the social-network wrapper has the SDK up: when it
// comes up after the core, or at the core's start when it already was. The wrapper here does
// not start it itself, so the test decides when it comes up.
TEST_F(LBSDKTest, FbInitCompleteIsRaisedOnceWhenTheSocialSdkIsUp) {
    const std::string config =
        ConfigWith(std::string(kLegalConsentNode) + R"(, "facebook": {"initializeAutomatically": false})");
    // The facade's start reads the core, so the packaged configuration says the same.
    Folders().PackagePlain(config);
    int raised = 0;
    auto token = LBSDK::FbInitComplete.Add([&] { ++raised; });
    LBSDK::StartLBSDK();
    StartCore(config);
    Run(1.0);
    EXPECT_EQ(raised, 0);
    SocialSdk::Init();
    EXPECT_EQ(raised, 0);
    Run(0.5);
    EXPECT_EQ(raised, 1);
    Run(1.0);
    EXPECT_EQ(raised, 1);

    // A new run whose social SDK was up before the core started hears it at the start.
    Mirelo::Core::Deinitialize();
    LBSDK::ResetForNewRun();
    LBSDK::StartLBSDK();
    StartCore(config);
    EXPECT_EQ(raised, 2);
    Run(1.0);
    EXPECT_EQ(raised, 2);
    LBSDK::FbInitComplete.Remove(token);
}

TEST_F(LBSDKTest, WithRemoteConfigFirstAFailedFetchStartsAdsLikeASuccessfulOne) {
    PackagePropertyList(Testing::Entry("initialize_after_remote_config", "TRUE"));
    StartServices();
    // The remote configuration lives for the whole process: an empty fetch first, so that no
    // values of an earlier start count as loaded.
    Run(0.5);
    Mirelo::Core::GetService<Mirelo::IFirebaseRemoteConfigService>()->FetchRemoteConfig();
    Run(1.0);
    ASSERT_FALSE(Mirelo::Core::GetService<Mirelo::IFirebaseRemoteConfigService>()->IsRemoteConfigLoaded());
    Stand().analytics().SetFetchFails(true);
    Stand().analytics().SetFetchDelay(0.5);
    LBSDK::StartLBSDK();
    Run(0.2);
    EXPECT_FALSE(AdsStarted());
    Run(1.0);
    EXPECT_TRUE(AdsStarted());
}

// First session with the deep-link wait: "deepling_wait_time" stands in for the missing
// "deeplink_wait_time"; then the conversion data from the attribution service is awaited.
TEST_F(LBSDKTest, TheFirstSessionWaitsForTheDeepLinkThenForConversionData) {
    Testing::ScriptedAttribution& attribution = scriptedAttribution;
    AppsFlyerProvider::Backend() = &attribution;
    PackagePropertyList(Testing::Entry("wait_for_deeplink", "TRUE") + Testing::Entry("deepling_wait_time", "2.5"));
    StartServices();
    LBSDK::StartLBSDK();
    const float start = engine::Time::realtimeSinceStartup();
    Run(2.3);
    EXPECT_FALSE(AdsStarted());
    Run(1.0);
    EXPECT_FALSE(AdsStarted());  // waiting for conversion data now
    const float dataAt = engine::Time::realtimeSinceStartup();
    LBSDK::Instance()->appsFlyer->ReportConversionData({{"af_status", std::string("Organic")}});
    EXPECT_TRUE(AdsStarted());
    EXPECT_GE(dataAt - start, 2.5f);
    EXPECT_TRUE(LBSDK::HasConversionData());
}

TEST_F(LBSDKTest, ALaterSessionSkipsTheDeepLinkWaitButStillAwaitsConversionData) {
    Testing::ScriptedAttribution& attribution = scriptedAttribution;
    AppsFlyerProvider::Backend() = &attribution;
    engine::PreferenceStore::Current().SetInt(LBSDK::FirstSessionKey, 0);
    PackagePropertyList(Testing::Entry("wait_for_deeplink", "TRUE"));
    StartServices();
    LBSDK::StartLBSDK();
    Run(0.2);
    EXPECT_FALSE(AdsStarted());
    LBSDK::Instance()->appsFlyer->ReportConversionDataFailed("timeout");
    EXPECT_TRUE(AdsStarted());
}

struct FirstSessionCase {
    const char* name;
    const char* conversion;  // the attribution SDK's answer: "received", "failed", "never"
    float adsStartAt;        // seconds after the facade started
    bool hasConversionData;
};

class LBSDKFirstSessionTest : public LBSDKTest, public ::testing::WithParamInterface<FirstSessionCase> {};

// The first session waits the deep-link time, then for the attribution SDK's answer, which
// comes after that here; an SDK that never answers holds ads back for one more deep-link wait
// only. The answer, when it comes, is in the facade before mediated ads start.
TEST_P(LBSDKFirstSessionTest, AdsStartOnceTheConversionAnswerIsInOrTheWaitIsOver) {
    const FirstSessionCase& c = GetParam();
    auto& sdk = Stand().attribution();
    sdk.SetConversionDelay(4.0);
    if (std::string(c.conversion) == "received") {
        sdk.ScriptConversionReceived(engine::JsonNode{{"af_status", "Non-organic"}, {"media_source", "localads"}});
    } else if (std::string(c.conversion) == "failed") {
        sdk.ScriptConversionFailed("no network");
    } else {
        sdk.ScriptConversionNever();
    }
    int conversionEvents = 0;
    auto conversion = LBSDK::ReceivedConversionData.Add([&](const ConversionDataMap&) { ++conversionEvents; });
    PackagePropertyList(Testing::Entry("wait_for_deeplink", "TRUE") + Testing::Entry("deeplink_wait_time", "2.5"));
    StartServicesWithAttribution();
    LBSDK::StartLBSDK();
    const float start = engine::Time::realtimeSinceStartup();
    Run(c.adsStartAt - 0.3f);
    EXPECT_FALSE(AdsStarted());
    Run(0.6);
    ASSERT_TRUE(AdsStarted());
    EXPECT_NEAR(startedAt_ - start, c.adsStartAt, 0.25f);
    EXPECT_EQ(LBSDK::HasConversionData(), c.hasConversionData);
    EXPECT_EQ(conversionEvents, std::string(c.conversion) == "received" ? 1 : 0);
    EXPECT_EQ(LBSDK::ConversionData() != nullptr, std::string(c.conversion) == "received");
    if (std::string(c.conversion) == "received") {
        EXPECT_EQ(engine::PreferenceStore::Current().GetString(AppsFlyerProvider::AdSourceKey, ""), "localads");
        EXPECT_EQ(Stand().analytics().UserProperties()["ad_network"], "localads");
    }
    // The module versions went to attribution once the provider started.
    EXPECT_EQ(sdk.AdditionalData()["lbsdk"], "1.58.1 IS");
    LBSDK::ReceivedConversionData.Remove(conversion);
}

INSTANTIATE_TEST_SUITE_P(Answers, LBSDKFirstSessionTest,
                         ::testing::Values(FirstSessionCase{"Received", "received", 4.3f, true},
                                           FirstSessionCase{"Failed", "failed", 4.3f, true},
                                           FirstSessionCase{"Never", "never", 5.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The provider check without a consent service (here: no service runs at all): the wait runs,
// but ads never start and say why.
TEST_F(LBSDKTest, WithoutAConsentServiceMediatedAdsStayOff) {
    PackagePropertyList("");
    Folders().PackagePlain(ConfigWith(""));
    LBSDK::StartLBSDK();
    LBSDK* sdk = LBSDK::Instance();
    ASSERT_EQ(Mirelo::Core::GetService<Mirelo::IConsentService>(), nullptr);
    engine::LogCapture log;
    sdk->CheckAndInitProviders();
    Run(1.0);
    EXPECT_TRUE(sdk->adsInitialized);
    EXPECT_FALSE(LBSDK::initializationComplete);
    EXPECT_EQ(sdk->adsProvider, nullptr);
    EXPECT_FALSE(AdsStarted());
    EXPECT_TRUE(log.Contains("no consent service"));
    EXPECT_FALSE(LBSDK::IsRewardedReady("x", true));
}

TEST_F(LBSDKTest, DisabledAdsStopInterstitialsAndBannersButNotRewardedVideos) {
    PackagePropertyList("");
    StartServices();
    LBSDK::StartLBSDK();
    Run(1.0);
    LBSDK::DisableAds(false);
    LBSDK::ShowInterstitial("x");
    LBSDK::ShowBanner();
    LBSDK::ShowRewarded("y");
    Run(0.1);
    EXPECT_EQ(Stand().mediation().CountCalls("ShowInterstitial"), 0u);
    EXPECT_EQ(Stand().mediation().CountCalls("LoadBanner"), 0u);
    EXPECT_EQ(Stand().mediation().CountCalls("ShowRewardedVideo"), 1u);
    EXPECT_EQ(engine::PreferenceStore::Current().GetInt(LBSDK::NoAdsKey), 0);
    LBSDK::DisableAds(true);
    EXPECT_EQ(engine::PreferenceStore::Current().GetInt(LBSDK::NoAdsKey), 1);
}

// A banner the player hid stays hidden after a full-screen ad; only ShowBanner brings it back.
TEST_F(LBSDKTest, AHiddenBannerStaysHiddenAfterAFullScreenAd) {
    PackagePropertyList("");
    StartServices();
    LBSDK::StartLBSDK();
    Run(1.0);
    LBSDK::ShowBanner();
    Run(0.5);
    EXPECT_TRUE(LBSDK::IsBannerVisible());
    LBSDK::HideBanner();
    ASSERT_TRUE(LBSDK::IsInterstitialReady("x"));
    LBSDK::ShowInterstitial("x");
    Run(3.0);
    EXPECT_FALSE(Stand().mediation().isBannerDisplayed());
    LBSDK::ShowBanner();
    Run(0.2);
    EXPECT_TRUE(Stand().mediation().isBannerDisplayed());
}

TEST_F(LBSDKTest, AdEventsBecomeTheStaticEventsAndAdAnalytics) {
    PackagePropertyList("");
    StartServices();
    LBSDK::StartLBSDK();
    Run(1.0);
    std::vector<std::string> events;
    LBSDK::InterstitialDisplayEvent.Add(LBSDK::Instance(), [&] { events.push_back("interstitial shown"); });
    LBSDK::InterstitialCloseEvent.Add(LBSDK::Instance(), [&] { events.push_back("interstitial closed"); });
    LBSDK::VideoDisplayEvent.Add(LBSDK::Instance(), [&] { events.push_back("video shown"); });
    LBSDK::VideoSuccessEvent.Add(LBSDK::Instance(), [&] { events.push_back("video rewarded"); });
    LBSDK::ShowInterstitial("level_end");
    Run(3.0);
    LBSDK::ShowRewarded("revive");
    Run(4.0);
    EXPECT_EQ(events, (std::vector<std::string>{"interstitial shown", "interstitial closed", "video shown", "video rewarded"}));
    std::vector<std::string> names;
    for (const auto& record : Stand().analytics().Events()) {
        if (record.name == "ad" || record.name == "ad_video" || record.name == "ad_fill") {
            names.push_back(record.name + ":" + record.params.value("ad_type", std::string()) + ":" +
                            record.params.value("ad_location", std::string()));
        }
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "ad:interstitial:level_end"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "ad:rewarded:revive"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "ad_video::revive"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "ad_fill:rewarded:"), names.end());
}

}  // namespace
}  // namespace Vandrel::Lumbra
