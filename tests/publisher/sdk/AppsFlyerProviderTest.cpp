/*
 * Feeds the attribution adapter from a scripted backend and checks what it passes on: module
 * versions back to the backend, user properties to analytics, the ad source to the preference
 * store, and a notification to its listener. Data can arrive as an event after the start or
 * already lie in the backend before it, and both paths are covered.
 */
#include "publisher/sdk/AppsFlyerProvider.h"

#include <gtest/gtest.h>

#include "engine/storage/PreferenceStore.h"
#include "tests/publisher/sdk/SdkFixture.h"

namespace Vandrel::Lumbra {
namespace {

class AppsFlyerProviderTest : public Testing::SdkFixture {
protected:
    // The order matters: the backend is in place before the component exists, and the listener is
    // attached before Initialize(), so a notification raised during initialisation is counted too.
    AppsFlyerProvider* Start() {
        StartServices();
        AppsFlyerProvider::Backend() = &attribution;
        auto* provider = engine::SceneObject::Create("AppsFlyerProvider")->AddComponent<AppsFlyerProvider>();
        provider->ReceivedConversionData.Add(provider, [this] { ++received; });
        provider->Initialize();
        return provider;
    }
    std::string AdSource() { return engine::PreferenceStore::Current().GetString(AppsFlyerProvider::AdSourceKey, "<none>"); }
    std::map<std::string, std::string> Properties() { return Stand().analytics().UserProperties(); }

    Testing::ScriptedAttribution attribution;
    int received = 0;
};

TEST_F(AppsFlyerProviderTest, TheModuleVersionsGoOutOnceTheProviderStarted) {
    Start();
    EXPECT_TRUE(attribution.additionalData.empty());
    // Nothing is sent before this event; the versions go out in response to it.
    attribution.AttributionProviderStarted.Invoke();
    EXPECT_EQ(attribution.additionalData.at("lbsdk"), "1.58.1 IS");
    EXPECT_EQ(attribution.additionalData.at("iap"), ",,");
    EXPECT_EQ(attribution.additionalData.at("ads"), "");
    EXPECT_EQ(attribution.additionalData.at("med"), platform::LocalMediationSdk::PluginVersion);
}

struct ConversionCase {
    const char* name;
    ConversionDataMap data;
    const char* adNetwork;  // "" when the property is not set
    const char* storedSource;
};

class AppsFlyerConversionTest : public AppsFlyerProviderTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(AppsFlyerConversionTest, ConversionDataBecomesTheAdNetworkAndTheStoredSource) {
    Start();
    attribution.ConversionDataReceived.Invoke(GetParam().data);
    // The listener is told once in each case, even when the data has no status and changes neither
    // the property nor the stored source.
    EXPECT_EQ(received, 1);
    auto properties = Properties();
    if (*GetParam().adNetwork) {
        EXPECT_EQ(properties["ad_network"], GetParam().adNetwork);
    } else {
        // Uses count() because operator[] would insert the key it looks for.
        EXPECT_EQ(properties.count("ad_network"), 0u);
    }
    EXPECT_EQ(AdSource(), GetParam().storedSource);
}

// The media source is used only with the status "Non-organic". Another status, or "Non-organic"
// without a source, gives "organic", and a map without any status writes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppsFlyerConversionTest,
    ::testing::Values(
        ConversionCase{"NonOrganic",
                       {{"af_status", std::string("Non-organic")}, {"media_source", std::string("googleads")}},
                       "googleads",
                       "googleads"},
        ConversionCase{"OtherStatus", {{"af_status", std::string("Organic")}}, "organic", "organic"},
        ConversionCase{"NonOrganicWithoutSource", {{"af_status", std::string("Non-organic")}}, "organic", "organic"},
        ConversionCase{"NoStatus", {{"campaign", std::string("spring")}}, "", "<none>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppsFlyerProviderTest, AFailureKeepsTheStoredSourceOfAnEarlierRun) {
    // Stored before Start() to play the part of an earlier run. The failure sets the analytics
    // property to "unknown" but must not overwrite this value.
    engine::PreferenceStore::Current().SetString(AppsFlyerProvider::AdSourceKey, "unityads");
    AppsFlyerProvider* provider = Start();
    attribution.ConversionDataFailed.Invoke("timeout");
    // A failure counts as an answer too, so code waiting for conversion data is not held up by it.
    EXPECT_TRUE(provider->HasConversionData());
    EXPECT_EQ(received, 1);
    EXPECT_EQ(Properties()["ad_network"], "unknown");
    EXPECT_EQ(AdSource(), "unityads");
}

TEST_F(AppsFlyerProviderTest, WhatArrivedBeforeTheProviderIsHandledAtOnce) {
    // The state is set before the provider exists and no event is raised afterwards, so the
    // results below can only come from the provider reading the backend during Start().
    attribution.started = true;
    attribution.status = ConversionDataStatus::Received;
    attribution.data = {{"af_status", std::string("Organic")}, {"campaign", std::string("launch")}};
    AppsFlyerProvider* provider = Start();
    EXPECT_FALSE(attribution.additionalData.empty());
    EXPECT_TRUE(provider->HasConversionData());
    EXPECT_EQ(Properties()["campaign"], "launch");
}

}  // namespace
}  // namespace Vandrel::Lumbra
