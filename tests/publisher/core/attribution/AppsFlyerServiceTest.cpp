#include "publisher/core/attribution/AppsFlyerService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/JavaBridge.h"
#include "engine/log/Debug.h"
#include "engine/resources/Application.h"
#include "engine/text/Culture.h"
#include "publisher/core/consent/IConsentService.h"
#include "publisher/core/metadata/ApplicationMetadataService.h"
#include "tests/publisher/core/consent/CoreServicesFixture.h"

namespace Mirelo {
namespace {

constexpr const char* LegalTemplate = "42vRvlulK96R-F";

class AppsFlyerServiceTest : public Testing::CoreServicesFixture {
protected:
    void SetUp() override {
        Stand().consent().SetReplyDelay(0.1);
        // The mediation's template is answered; the tests ask about the legal one.
        Stand().consent().SetAnswer("4aewwI226", platform::ConsentAnswer::Granted);
        Stand().advertisingId().SetReplyDelay(0.1);
        Stand().attribution().SetConversionDelay(1.0);
    }
    void TearDown() override {
        engine::Application::SetPlatform("LinuxPlayer");
        Testing::CoreServicesFixture::TearDown();
    }

    // Both consent views, asked at start, and the node "appsFlyer" with `node` (members).
    void Start(const std::string& node = "") {
        StartCore(ConfigWith(std::string(R"("consent": {"consentTypeViewConfigurations": [
            {"consentType": "Legal", "consentViewTypeName": "Mirelo.UsercentricsConsentView", "askForConsentAutomatically": true},
            {"consentType": "AdvertisingIdentifier", "consentViewTypeName": "Mirelo.AdvertisingIdentifierConsentView",
             "askForConsentAutomatically": true}]},
            "usercentrics": {"shouldPauseEngine": false},
            "appsFlyer": {"devKey": "test-key")") +
                             (node.empty() ? "" : ", " + node) + "}"));
        service = Core::GetService<IAttributionService>();
        ASSERT_NE(service, nullptr);
        started_ = service->AttributionProviderStarted.Add([this] { ++startedEvents; });
        received_ = service->ConversionDataReceived.Add([this](const ConversionDataMap&) { ++receivedEvents; });
        failed_ = service->ConversionDataFailed.Add([this](const std::string& error) { failures.push_back(error); });
    }
    // Moves time on in tenths, as frames would: an answer that asks the next question asks it
    // at the time it arrived.
    void Run(double seconds) {
        for (double done = 0.0; done + 1e-9 < seconds; done += 0.1) Advance(0.1);
    }
    platform::LocalAttributionSdk& Sdk() { return Stand().attribution(); }
    std::map<std::string, std::string> Properties() { return Stand().analytics().UserProperties(); }

    IAttributionService* service = nullptr;
    int startedEvents = 0;
    int receivedEvents = 0;
    std::vector<std::string> failures;

private:
    engine::Subscription started_, received_, failed_;
};

// The SDK is set up at once but starts only when the player has answered the consent dialog
// and the advertising identifier's answer is in; then once, with the analytics identifier as
// customer id. A second start does nothing.
TEST_F(AppsFlyerServiceTest, TheSdkStartsOnceEveryConsentIsAnswered) {
    Stand().consent().SetAnswer(LegalTemplate, platform::ConsentAnswer::Ask);
    Stand().analytics().SetAppInstanceId("instance-5678");
    Start();
    EXPECT_EQ(Sdk().DevKey(), "test-key");
    EXPECT_EQ(Sdk().AppId(), ApplicationMetadataService::DefaultApplicationIdentifier);
    EXPECT_EQ(Sdk().CountCalls("EnableTcfDataCollection"), 1u);
    Run(3.0);
    ASSERT_TRUE(Stand().consent().IsDialogOpen());
    EXPECT_EQ(Sdk().CountCalls("Start"), 0u);
    EXPECT_FALSE(service->IsAttributionProviderStarted());

    ASSERT_TRUE(Stand().consent().AnswerDialog(true));
    Run(0.3);
    Run(0.3);
    EXPECT_TRUE(service->IsAttributionProviderStarted());
    EXPECT_EQ(startedEvents, 1);
    EXPECT_EQ(Sdk().CountCalls("Start"), 1u);
    EXPECT_EQ(Sdk().CountCalls("StartAdRevenue"), 1u);
    EXPECT_EQ(Sdk().CustomerUserId(), "instance-5678");

    service->StartAttributionProvider();
    EXPECT_EQ(startedEvents, 1);
    EXPECT_EQ(Sdk().CountCalls("Start"), 1u);
    Run(1.0);
    EXPECT_EQ(service->ConversionDataStatus(), ConversionStatus::Received);
    EXPECT_EQ(receivedEvents, 1);
}

struct ConsentCase {
    const char* name;
    const char* legalFailure;  // "" for a legal view that answers
    double advertisingIdDelay;
};

class AppsFlyerConsentTest : public AppsFlyerServiceTest, public ::testing::WithParamInterface<ConsentCase> {};

// Each view was shown, so every consent counts as asked; one has no answer. The start,
// whether automatic or asked for, waits.
TEST_P(AppsFlyerConsentTest, AskedIsNotAnswered) {
    Stand().consent().SetAnswer(LegalTemplate, platform::ConsentAnswer::Granted);
    if (*GetParam().legalFailure) Stand().consent().SetFailure(GetParam().legalFailure);
    Stand().advertisingId().SetReplyDelay(GetParam().advertisingIdDelay);
    Start();
    Run(0.5);
    auto* consent = Core::GetService<IConsentService>();
    ASSERT_TRUE(consent->DidAskForConsent(ConsentType::All));
    EXPECT_FALSE(consent->DidAnswerConsent(ConsentType::All));
    service->StartAttributionProvider();
    EXPECT_FALSE(service->IsAttributionProviderStarted());
    EXPECT_EQ(Sdk().CountCalls("Start"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, AppsFlyerConsentTest,
                         ::testing::Values(ConsentCase{"LegalViewFailed", "platform unreachable", 0.1},
                                           ConsentCase{"AdvertisingIdPending", "", 30.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppsFlyerServiceTest, ALaterAnswerStartsTheWaitingSdk) {
    Stand().consent().SetAnswer(LegalTemplate, platform::ConsentAnswer::Granted);
    Stand().advertisingId().SetReplyDelay(2.0);
    Start();
    Run(1.0);
    EXPECT_EQ(Sdk().CountCalls("Start"), 0u);
    Run(1.5);
    EXPECT_EQ(Sdk().CountCalls("Start"), 1u);
    EXPECT_EQ(startedEvents, 1);
}

// A build that names its players itself starts the SDK only once the game gives the id, and
// that id stays the customer id.
TEST_F(AppsFlyerServiceTest, WithACustomUserIdRequiredTheSdkWaitsForIt) {
    Stand().consent().SetAnswer(LegalTemplate, platform::ConsentAnswer::Granted);
    Start(R"("startRequiresCustomUserId": true)");
    Run(1.0);
    EXPECT_EQ(Sdk().CountCalls("Start"), 0u);
    service->SetCustomUserId("player-1");
    EXPECT_EQ(Sdk().CountCalls("Start"), 1u);
    EXPECT_EQ(Sdk().CustomerUserId(), "player-1");
}

// A customer id the game gives before the start stays the SDK's customer id: the analytics
// identifier is not given over it. The mark is the service's own; the next one starts without.
TEST_F(AppsFlyerServiceTest, ACustomUserIdGivenBeforeTheStartKeepsTheAnalyticsIdentifierOut) {
    Stand().consent().SetAnswer(LegalTemplate, platform::ConsentAnswer::Granted);
    Stand().analytics().SetAppInstanceId("instance-5678");
    Start();
    auto* appsFlyer = dynamic_cast<AppsFlyerService*>(service);
    ASSERT_NE(appsFlyer, nullptr);
    EXPECT_FALSE(appsFlyer->hasCustomUserId());
    appsFlyer->SetCustomUserId("player-7");
    EXPECT_TRUE(appsFlyer->hasCustomUserId());
    Run(1.0);
    ASSERT_EQ(Sdk().CountCalls("Start"), 1u);
    EXPECT_EQ(Sdk().CustomerUserId(), "player-7");

    Core::Deinitialize();
    Start();
    appsFlyer = dynamic_cast<AppsFlyerService*>(service);
    ASSERT_NE(appsFlyer, nullptr);
    EXPECT_FALSE(appsFlyer->hasCustomUserId());
}

struct ConversionCase {
    const char* name;
    const char* text;         // the SDK's conversion text; null for a failure report
    ConversionStatus status;
    const char* adNetwork;    // "" when not set
    const char* campaign;     // "" when not set
};

class AppsFlyerConversionTest : public AppsFlyerServiceTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(AppsFlyerConversionTest, ConversionDataBecomesUserProperties) {
    const ConversionCase& c = GetParam();
    if (c.text) {
        Sdk().ScriptConversionText(c.text);
    } else {
        Sdk().ScriptConversionFailed("no network");
    }
    Stand().consent().SetAnswer(LegalTemplate, platform::ConsentAnswer::Granted);
    engine::LogCapture log;
    Start();
    Run(0.5);
    ASSERT_TRUE(service->IsAttributionProviderStarted());
    Run(1.0);

    EXPECT_EQ(service->ConversionDataStatus(), c.status);
    EXPECT_EQ(receivedEvents, c.status == ConversionStatus::Received ? 1 : 0);
    EXPECT_EQ(failures.size(), c.status == ConversionStatus::Failed ? 1u : 0u);
    EXPECT_EQ(service->ConversionData() != nullptr, c.status == ConversionStatus::Received);
    auto properties = Properties();
    EXPECT_EQ(properties.count("ad_network") ? properties["ad_network"] : "", c.adNetwork);
    EXPECT_EQ(properties.count("campaign") ? properties["campaign"] : "", c.campaign);
    // Where the player came from is not written to the log.
    EXPECT_FALSE(log.Contains("spring_sale"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppsFlyerConversionTest,
    ::testing::Values(
        ConversionCase{"NonOrganic", R"({"af_status":"Non-organic","media_source":"localads","campaign":"spring_sale"})",
                       ConversionStatus::Received, "localads", "spring_sale"},
        ConversionCase{"Organic", R"({"af_status":"Organic","campaign":""})", ConversionStatus::Received, "organic", ""},
        ConversionCase{"NonOrganicWithoutSource", R"({"af_status":"Non-organic","media_source":null})",
                       ConversionStatus::Received, "organic", ""},
        ConversionCase{"NoStatus", R"({"campaign":"spring_sale"})", ConversionStatus::Received, "", "spring_sale"},
        ConversionCase{"Malformed", R"({"af_status": "Organic")", ConversionStatus::Failed, "", ""},
        ConversionCase{"NotAnObject", R"(["spring_sale"])", ConversionStatus::Failed, "", ""},
        ConversionCase{"Failure", nullptr, ConversionStatus::Failed, "unknown", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// An SDK that answers on a thread of its own still reaches the service on the main thread.
TEST_F(AppsFlyerServiceTest, AnAnswerOnAnotherThreadArrivesOnTheMainThread) {
    Sdk().SetCallbackThread(platform::CallbackThread::Worker);
    Stand().consent().SetAnswer(LegalTemplate, platform::ConsentAnswer::Granted);
    Start();
    Run(0.5);
    bool onMainThread = false;
    auto token = service->ConversionDataReceived.Add(
        [&](const ConversionDataMap&) { onMainThread = engine::MainThread::IsCurrent(); });
    Run(1.0);
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(receivedEvents, 1);
    service->ConversionDataReceived.Remove(token);
}

struct PurchaseCase {
    const char* name;
    const char* node;
    const char* platform;
    bool sent;
};

class AppsFlyerPurchaseTest : public AppsFlyerServiceTest, public ::testing::WithParamInterface<PurchaseCase> {};

// The purchase connector logs purchases of the stores it observes; the others are sent as an
// event, with the revenue in the invariant culture whatever the device's is.
TEST_P(AppsFlyerPurchaseTest, PurchasesGoOutUnlessTheConnectorLogsThem) {
    engine::Application::SetPlatform(GetParam().platform);
    Start(GetParam().node);
    const engine::Culture* german = engine::Culture::Find("de-DE");
    ASSERT_NE(german, nullptr);
    engine::ScopedCulture culture(*german);
    service->TrackPurchase(1.99, "EUR", "no_ads");
    const auto events = Sdk().Events();
    ASSERT_EQ(events.size(), GetParam().sent ? 1u : 0u);
    if (!GetParam().sent) return;
    EXPECT_EQ(events[0].name, "af_purchase");
    EXPECT_EQ(events[0].values, (std::map<std::string, std::string>{
                                    {"af_currency", "EUR"}, {"af_revenue", "1.99"}, {"af_quantity", "1"}, {"af_content_id", "no_ads"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppsFlyerPurchaseTest,
    ::testing::Values(PurchaseCase{"GooglePlay", R"("storeVariant": "google_play")", "Android", false},
                      PurchaseCase{"Amazon", R"("storeVariant": "amazon")", "Android", true},
                      PurchaseCase{"AmazonOnIos", R"("storeVariant": "amazon")", "IPhonePlayer", false},
                      PurchaseCase{"ConnectorOff", R"("storeVariant": "google_play", "usePurchaseConnector": false)",
                                   "Android", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppsFlyerServiceTest, AdRevenueGoesThroughTheConnectorWithTheMediationsCode) {
    Start();
    engine::LogCapture log;
    service->LogAdRevenue("local_network", AdRevenueMediation::LevelPlay, 0.004, "USD", {{"ad_format", "banner"}});
    service->LogAdRevenue("local_network", AdRevenueMediation::Other, 0.004, "USD", {});
    service->LogAdRevenue("local_network", 9, 0.004, "USD", {});
    const auto revenues = Sdk().AdRevenues();
    ASSERT_EQ(revenues.size(), 1u);
    EXPECT_EQ(revenues[0].mediationNetwork, platform::AttributionMediationNetwork::IronSource);
    EXPECT_EQ(revenues[0].parameters.at("ad_format"), "banner");
    EXPECT_TRUE(log.Contains("AppsFlyer will not log ad revenue for mediation type other."));
    EXPECT_TRUE(log.Contains("unknown mediation 9"));
}

TEST_F(AppsFlyerServiceTest, WithTheAdRevenueConnectorOffNothingIsLogged) {
    engine::LogCapture log;
    Stand().consent().SetAnswer(LegalTemplate, platform::ConsentAnswer::Granted);
    Start(R"("useAdRevenueConnector": false)");
    Run(0.5);
    ASSERT_TRUE(service->IsAttributionProviderStarted());
    service->LogAdRevenue("local_network", AdRevenueMediation::LevelPlay, 0.004, "USD", {});
    EXPECT_TRUE(Sdk().AdRevenues().empty());
    EXPECT_EQ(Sdk().CountCalls("StartAdRevenue"), 0u);
    EXPECT_TRUE(log.Contains("Ad Revenue Connector will not be initialized"));
    EXPECT_TRUE(log.Contains("AppsFlyer will not log ad revenue, because Ad Revenue Connector is turned off"));
}

// The purchase connector needs the store's billing library; without it purchase tracking stays
// off and says so.
TEST_F(AppsFlyerServiceTest, ThePurchaseConnectorStartsOnlyWithTheBillingLibrary) {
    Stand().consent().SetAnswer(LegalTemplate, platform::ConsentAnswer::Granted);
    // (The service's info line saying so may be filtered by the logger's configuration, which
    // is set up on its own thread at the same time, so only what it does is checked.)
    Start();
    Run(0.5);
    ASSERT_TRUE(service->IsAttributionProviderStarted());
    EXPECT_EQ(Sdk().CountCalls("InitPurchaseConnector"), 0u);
    EXPECT_EQ(Sdk().CountCalls("StartObservingTransactions"), 0u);
    Core::Deinitialize();
    engine::ScopedJavaClass billing(AppsFlyerService::BillingClassName,
                                    [] { return std::make_shared<engine::JavaInstance>(AppsFlyerService::BillingClassName); });
    Start(R"("purchaseConnectorSandbox": true)");
    Run(0.5);
    std::vector<std::string> connector;
    for (const auto& call : Sdk().Calls()) {
        if (call.name.find("Purchase") != std::string::npos || call.name.find("AutoLog") != std::string::npos ||
            call.name == "StartObservingTransactions") {
            connector.push_back(call.name + "(" + call.argument + ")");
        }
    }
    EXPECT_EQ(connector, (std::vector<std::string>{"InitPurchaseConnector(google_play)", "SetPurchaseConnectorSandbox(true)",
                                                   "SetAutoLogSubscriptions(true)", "SetAutoLogInApps(true)",
                                                   "EnablePurchaseValidationCallbacks(true)", "BuildPurchaseConnector()",
                                                   "StartObservingTransactions()"}));
}

// A stop keeps the run's start and conversion data: the next start of the service neither
// starts the SDK again nor forgets what it said.
TEST_F(AppsFlyerServiceTest, TheRunKeepsItsStartAndConversionDataOverAStop) {
    Stand().consent().SetAnswer(LegalTemplate, platform::ConsentAnswer::Granted);
    Start();
    Run(2.0);
    ASSERT_EQ(receivedEvents, 1);
    Core::Deinitialize();
    Start();
    Run(2.0);
    EXPECT_EQ(Sdk().CountCalls("Start"), 1u);
    ASSERT_NE(service->ConversionData(), nullptr);
    EXPECT_EQ(std::any_cast<std::string>(service->ConversionData()->at("af_status")), "Organic");
}

// The run has one listener: a persistent object "AppsFlyerListener" that the SDK calls by
// method name, made by the first start and kept over a stop for the next service.
TEST_F(AppsFlyerServiceTest, TheRunsListenerIsOnePersistentObjectTheSdkCallsByName) {
    EXPECT_EQ(AppsFlyerService::appsFlyerListener(), nullptr);
    Start();
    AppsFlyerListener* listener = AppsFlyerService::appsFlyerListener();
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->sceneObject()->name, AppsFlyerListener::ObjectName);
    EXPECT_TRUE(listener->sceneObject()->isPersistent());

    listener->ReceiveMessage("onConversionDataFail", "network timeout");
    EXPECT_EQ(failures, std::vector<std::string>{"network timeout"});
    EXPECT_EQ(service->ConversionDataStatus(), ConversionStatus::Failed);

    Core::Deinitialize();
    Start();
    EXPECT_EQ(AppsFlyerService::appsFlyerListener(), listener);
    listener->ReceiveMessage("onConversionDataFail", "again");
    EXPECT_EQ(failures, (std::vector<std::string>{"network timeout", "again"}));
}

}  // namespace
}  // namespace Mirelo
