#pragma once
// The SDK facade over the program's own publisher core and the platform's stand-ins, on the
// manual clock: a test packages a property list, starts the core, starts the facade and moves
// both clocks together with Run.

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/loop/Engine.h"
#include "engine/resources/Files.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "publisher/sdk/AppsFlyerProvider.h"
#include "publisher/sdk/LBSDK.h"
#include "tests/publisher/core/consent/CoreServicesFixture.h"

namespace Vandrel::Lumbra::Testing {

inline std::string Entry(std::string_view key, std::string_view value) {
    return "<key>" + std::string(key) + "</key><string>" + std::string(value) + "</string>";
}

// An attribution service that answers as a test says; safe from any thread.
class ScriptedAttribution : public IAttributionBackend {
public:
    std::string UniqueDeviceId() const override { return "device-1234"; }
    void SetCustomUserId(const std::string& id) override {
        std::lock_guard lock(mutex);
        customUserId = id;
    }
    void SendEvent(const std::string& name, const std::map<std::string, std::string>&) override {
        std::lock_guard lock(mutex);
        events.push_back(name);
    }
    void LogAdRevenue(const std::string& network, int mediation, double revenue, const std::string& currency,
                      const std::map<std::string, std::string>& additional) override {
        std::lock_guard lock(mutex);
        revenues.push_back({network, mediation, revenue, currency, additional});
    }
    struct Revenue {
        std::string network;
        int mediation;
        double revenue;
        std::string currency;
        std::map<std::string, std::string> additional;
    };
    void SetAdditionalData(const std::map<std::string, std::string>& data) override { additionalData = data; }
    bool IsAttributionProviderStarted() const override { return started; }
    ConversionDataStatus conversionDataStatus() const override { return status; }
    const ConversionDataMap& conversionData() const override { return data; }

    bool started = false;
    ConversionDataStatus status = ConversionDataStatus::None;
    ConversionDataMap data;
    std::map<std::string, std::string> additionalData;
    std::mutex mutex;
    std::string customUserId;
    std::vector<Revenue> revenues;
    std::vector<std::string> events;
};

class SdkFixture : public Mirelo::Testing::CoreServicesFixture {
protected:
    static constexpr const char* kLegalConsentNode = R"("consent": {"consentTypeViewConfigurations": [
        {"consentType": "Legal", "consentViewTypeName": "Mirelo.UsercentricsConsentView",
         "askForConsentAutomatically": true}]})";

    void SetUp() override {
        // A configuration that does not start the core by itself is in place before anything
        // touches the core: its first use would otherwise start the services on defaults.
        Folders().PackagePlain(ConfigWith(kLegalConsentNode));
        LBSDK::ResetForNewRun();
        AppsFlyerProvider::Backend() = nullptr;
        auto& sdk = Stand().mediation();
        sdk.SetInitDelay(0.2);
        sdk.SetInterstitialFill(1.0, 0.2);
        sdk.SetRewardedFill(1.0, 0.2);
        sdk.SetBannerFill(1.0, 0.2);
        sdk.SetWatchSeconds(2.0);
        Stand().consent().SetReplyDelay(0.0);
    }

    void TearDown() override {
        LBSDK::ResetForNewRun();
        DestroyAllObjects();
        AppsFlyerProvider::Backend() = nullptr;
        Mirelo::Testing::CoreServicesFixture::TearDown();
    }

    void PackagePropertyList(std::string_view entries) {
        std::string text = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)";
        text += entries;
        text += "</dict></plist>";
        ASSERT_TRUE(engine::Files::WriteText(Folders().Assets() / "Android/AndroidConfiguration.txt", text).ok());
    }

    // The core with legal consent asked at start; the platform answers the mediation template.
    void StartServices(platform::ConsentAnswer mediationConsent = platform::ConsentAnswer::Granted) {
        Stand().consent().SetAnswer("4aewwI226", mediationConsent);
        StartCore(ConfigWith(kLegalConsentNode));
    }

    // The core with both consents asked at start and answered by the platform, so that the
    // attribution service starts its SDK within a few tenths of a second.
    void StartServicesWithAttribution() {
        Stand().consent().SetAnswer("4aewwI226", platform::ConsentAnswer::Granted);
        Stand().consent().SetAnswer("42vRvlulK96R-F", platform::ConsentAnswer::Granted);
        Stand().advertisingId().SetReplyDelay(0.1);
        StartCore(ConfigWith(R"("consent": {"consentTypeViewConfigurations": [
            {"consentType": "Legal", "consentViewTypeName": "Mirelo.UsercentricsConsentView",
             "askForConsentAutomatically": true},
            {"consentType": "AdvertisingIdentifier", "consentViewTypeName": "Mirelo.AdvertisingIdentifierConsentView",
             "askForConsentAutomatically": true}]},
            "usercentrics": {"shouldPauseEngine": false})"));
    }

    // Outlives the facade's objects, which stay bound to it until the fixture's tear-down.
    ScriptedAttribution scriptedAttribution;

    void Run(double seconds, float step = 0.1f) {
        for (double done = 0.0; done + 1e-9 < seconds; done += step) {
            Stand().dispatcher().Advance(step);
            engine.Step(step);
        }
    }
};

}  // namespace Vandrel::Lumbra::Testing
