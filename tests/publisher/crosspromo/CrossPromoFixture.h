#pragma once
// The program's own core with the cross-promotion service, pointed at a local ad server: the
// configuration names the ad-server connector and the server's loopback address, the consent
// service asks for the advertising identifier by itself, and the platform's stand-ins answer
// on the manual clock. Pump moves the stand-ins' clock and runs frames until a condition
// holds, waiting for the loopback server's answers with a deadline.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "engine/core/MainThread.h"
#include "engine/device/Browser.h"
#include "platform/Platform.h"
#include "publisher/core/metadata/SystemLocaleProvider.h"
#include "publisher/crosspromo/Banner.h"
#include "publisher/crosspromo/CrossPromoService.h"
#include "publisher/crosspromo/QuentaWaterfallSource.h"
#include "tests/publisher/core/consent/CoreServicesFixture.h"
#include "tests/support/AdServer.h"

namespace Mirelo::CrossPromo::Testing {

inline constexpr const char* StandInAdvertisingId = "3f9a6c1e-8b2d-4e7f-a5c0-1d2e3f4a5b6c";
inline constexpr const char* AdvertisingIdConsent = R"("consent": {"consentTypeViewConfigurations": [
    {"consentType": "AdvertisingIdentifier", "consentViewTypeName": "Mirelo.AdvertisingIdentifierConsentView",
     "askForConsentAutomatically": true}]})";

using Mirelo::Testing::LoggerShowsEverySeverity;

class CrossPromoFixture : public Mirelo::Testing::CoreServicesFixture {
protected:
    CrossPromoFixture() {
        engine::MainThread::SetMainThread();
        QuentaWaterfallSource::SetDelayFunction([this](double seconds) {
            waits.push_back(seconds);
            return engine::CompletedTask();
        });
        Banner::ResetCallbackHandler();
        engine::Browser::ClearOpenedUrls();
    }
    ~CrossPromoFixture() override {
        QuentaWaterfallSource::SetDelayFunction(nullptr);
        Banner::ResetCallbackHandler();
    }

    // The "CrossPromo" node (with crossPromoExtra) and "CrossPromo.Quenta" (quentaExtra: more
    // members of the latter), then `more` nodes.
    std::string Nodes(const std::string& quentaExtra = {}, const std::string& more = AdvertisingIdConsent) const {
        std::string text = R"("CrossPromo": {"waterfallsSource": "Mirelo.CrossPromo.QuentaWaterfallSource")";
        if (!crossPromoExtra.empty()) text += ", " + crossPromoExtra;
        text += "}, ";
        text += R"("CrossPromo.Quenta": {"serviceUrl": ")" + (serviceUrl.empty() ? server.url("/") : serviceUrl) +
                R"(", "bannerHtmlContainer": ")" +
                server.url("/test/banner.html") + "\"";
        if (!quentaExtra.empty()) text += ", " + quentaExtra;
        text += "}";
        if (!more.empty()) text += ", " + more;
        return text;
    }

    void Start(const std::string& quentaExtra = {}, const std::string& more = AdvertisingIdConsent) {
        Stand().advertisingId().SetAnswer(platform::AdvertisingIdAnswer{limitAdTracking, StandInAdvertisingId, ""});
        SystemLocaleProvider::Initialize();
        StartCore(ConfigWith(Nodes(quentaExtra, more)));
    }

    CrossPromoService& Service() {
        auto* service = Core::GetService<CrossPromoService>();
        EXPECT_NE(service, nullptr);
        return *service;
    }

    // Runs frames for a while to let anything that would still come arrive.
    void Settle(std::chrono::milliseconds span = std::chrono::milliseconds(150)) {
        Pump([] { return false; }, span);
    }

    engine::testing::AdServer server;
    std::vector<double> waits;
    // The user's answer on ad tracking (limited: the advertising identifier is denied).
    bool limitAdTracking = false;
    // The connector's base address; empty: the local server.
    std::string serviceUrl;
    // More members of the "CrossPromo" node (e.g. a unit's configuration).
    std::string crossPromoExtra;
};

}  // namespace Mirelo::CrossPromo::Testing
