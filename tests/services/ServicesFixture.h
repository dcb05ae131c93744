#pragma once
// The game's service facade over the program's own publisher core and the platform's
// stand-ins, on the manual clock. A test packages a property list, starts the core, makes
// the SDK manager's scene object, and moves both clocks together with Run: each frame moves
// the stand-ins' clock and the engine's by the same step, so delayed calls (real time),
// routines (game time) and stand-in answers line up.

#include <string>
#include <string_view>

#include "engine/loop/Engine.h"
#include "engine/resources/Files.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "publisher/sdk/AdMechanisms.h"
#include "publisher/sdk/AppsFlyerProvider.h"
#include "publisher/sdk/LBSDK.h"
#include "services/ABTestManager.h"
#include "services/AdManager.h"
#include "services/RemoteConfigManager.h"
#include "services/SDKManager.h"
#include "tests/publisher/core/consent/CoreServicesFixture.h"

namespace Tavik::Testing {

inline std::string PropertyList(std::string_view entries) {
    std::string text = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)";
    text += entries;
    text += "</dict></plist>";
    return text;
}

// A property list entry with a text value.
inline std::string Entry(std::string_view key, std::string_view value) {
    return "<key>" + std::string(key) + "</key><string>" + std::string(value) + "</string>";
}

class ServicesFixture : public Mirelo::Testing::CoreServicesFixture {
protected:
    void SetUp() override {
        // A configuration that does not start the core by itself is in place before anything
        // touches the core: its first use would otherwise start the services on defaults.
        Folders().PackagePlain(ConfigWith(kLegalConsentNode));
        ResetStatics();
        Stand().analytics().SetRemoteValue("REVIEW_MODE", "");
    }

    void TearDown() override {
        // The SDK's objects reach the stand-ins; they go before the platform does.
        Vandrel::Lumbra::LBSDK::ResetForNewRun();
        for (auto* object : engine::FindObjectsOfType<engine::SceneObject>(true)) {
            if (!object->parent()) engine::DestroyImmediate(object);
        }
        ResetStatics();
        Mirelo::Testing::CoreServicesFixture::TearDown();
    }

    static void ResetStatics() {
        Vandrel::Lumbra::LBSDK::ResetForNewRun();
        Vandrel::Lumbra::AppsFlyerProvider::Backend() = nullptr;
        Tavik::Ads::AdManager::ResetForNewRun();
        TavikRemoteConfig::RemoteConfigManager::ResetForNewRun();
        TavikRemoteConfig::ABTestManager::ResetToDefaults();
        Tavik::Core::SDKManager::ResetForNewRun();
        Tavik::Core::SDKManager::applicationVersion.clear();
    }

    void PackagePropertyList(std::string_view entries) {
        ASSERT_TRUE(engine::Files::WriteText(Folders().Assets() / "Android/AndroidConfiguration.txt", PropertyList(entries)).ok());
    }

    static constexpr const char* kLegalConsentNode = R"("consent": {"consentTypeViewConfigurations": [
        {"consentType": "Legal", "consentViewTypeName": "Mirelo.UsercentricsConsentView",
         "askForConsentAutomatically": true}]})";

    // A core with the consent service asking for legal consent at start; the platform answers
    // the mediation template with `mediationConsent`.
    void StartServices(platform::ConsentAnswer mediationConsent = platform::ConsentAnswer::Granted,
                       std::string_view extraNodes = "") {
        Stand().consent().SetAnswer("4aewwI226", mediationConsent);
        Stand().consent().SetReplyDelay(0.0);
        std::string nodes = kLegalConsentNode;
        if (!extraNodes.empty()) nodes += ", " + std::string(extraNodes);
        StartCore(ConfigWith(nodes));
    }
    // A core without a consent service configuration (the service then fails to start).
    void StartServicesWithoutConsent() { StartCore(ConfigWith("")); }

    // Frames of `step` seconds covering `seconds`, each moving the stand-ins' clock too.
    void Run(double seconds, float step = 0.1f) {
        engine::Engine* engine = engine::Engine::Current();
        for (double done = 0.0; done + 1e-9 < seconds; done += step) {
            Stand().dispatcher().Advance(step);
            engine->Step(step);
        }
    }

    // Makes the SDK manager's object (which starts the SDK facade) and runs its first frame.
    Tavik::Core::SDKManager* CreateSdkManager() {
        engine::SceneObject* object = engine::SceneObject::Create("SDKManager");
        auto* manager = object->AddComponent<Tavik::Core::SDKManager>();
        Run(0.1f);
        return manager;
    }
};

}  // namespace Tavik::Testing
