/*
 * Connects the attribution backend to the SDK: it sends build metadata once the backend has
 * started and turns conversion data into an ad source, kept in preferences and set as an analytics
 * user property. Initialize catches up on what the backend has already done, then follows the
 * core's start and stop to bind and unbind three backend events. Success and failure both end in
 * OnReceivedConversionData, after the result flags are set.
 */
#include "publisher/sdk/AppsFlyerProvider.h"

#include <exception>

#include "engine/log/Debug.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/types/Types.h"
#include "platform/MediationSdk.h"
#include "publisher/core/firebase/FirebaseService.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "publisher/sdk/LBCoreModules.h"
#include "publisher/sdk/LBSDK.h"

ENGINE_REGISTER(Vandrel::Lumbra::AppsFlyerProvider, engine::Component);

namespace Vandrel::Lumbra {

using Mirelo::FilteredLogger::Log;

namespace {

// The text of a conversion value; "" for one that is not text.
std::string TextOf(const std::any& value) {
    if (const auto* text = std::any_cast<std::string>(&value)) return *text;
    // A null C string also becomes empty text, as building a std::string from it would be
    // undefined.
    if (const auto* text = std::any_cast<const char*>(&value)) return *text ? *text : "";
    return "";
}

// An entry that exists but holds an empty std::any counts as missing, so the at() calls guarded by
// this find their key.
bool HasValue(const ConversionDataMap& data, const char* key) {
    auto it = data.find(key);
    return it != data.end() && it->second.has_value();
}

}  // namespace

// Returned as a reference to the pointer, so a caller can install a backend by assignment; nothing
// here deletes it.
IAttributionBackend*& AppsFlyerProvider::Backend() {
    static IAttributionBackend* backend = nullptr;
    return backend;
}

IAttributionBackend* AppsFlyerProvider::Attribution() {
    // An installed backend takes precedence over the core's attribution service. Callers must be
    // ready for null.
    if (IAttributionBackend* backend = Backend()) return backend;
    return Mirelo::Core::GetService<Mirelo::IAttributionService>();
}

void AppsFlyerProvider::Initialize() {
    if (Mirelo::Core::IsInitialized()) {
        BindCoreIapEvents();
        if (IAttributionBackend* backend = Attribution()) {
            // The start or the conversion result may have come before the binding, so the
            // backend's current status is replayed through the same handlers the events use.
            if (backend->IsAttributionProviderStarted()) SendAdditionalData();
            if (backend->conversionDataStatus() == ConversionDataStatus::Received) {
                OnConversionDataSuccess(backend->conversionData());
            } else if (backend->conversionDataStatus() == ConversionDataStatus::Failed) {
                OnConversionDataFail("conversion data failed before the provider started");
            }
        }
    }
    if (!hasAttributionService()) Log::Info("AppsFlyerProvider :: Initialize :: no attribution service");
    coreStarted_ = Mirelo::Core::InitializationSucceeded().Add(this, [this] { OnCoreInitializationSucceeded(); });
    coreStopping_ = Mirelo::Core::WillDeinitialize().Add(this, [this] { OnCoreWillDeinitialize(); });
}

void AppsFlyerProvider::OnCoreInitializationSucceeded() { BindCoreIapEvents(); }

void AppsFlyerProvider::OnCoreWillDeinitialize() { UnbindCoreIapEvents(); }

void AppsFlyerProvider::BindCoreIapEvents() {
    // A repeated core start would otherwise leave two sets of handlers and process each event
    // twice.
    UnbindCoreIapEvents();
    IAttributionBackend* backend = Attribution();
    if (!backend) return;
    bound_ = backend;
    started_ = backend->AttributionProviderStarted.Add(this, [this] { SendAdditionalData(); });
    received_ = backend->ConversionDataReceived.Add(this, [this](const ConversionDataMap& data) { OnConversionDataSuccess(data); });
    failed_ = backend->ConversionDataFailed.Add(this, [this](const std::string& error) { OnConversionDataFail(error); });
}

void AppsFlyerProvider::UnbindCoreIapEvents() {
    // The handlers are removed only if the lookup still returns the backend they were added to;
    // otherwise bound_ may point to an object that is gone, and it is just cleared.
    if (bound_ && Attribution() == bound_) {
        bound_->AttributionProviderStarted.Remove(started_);
        bound_->ConversionDataReceived.Remove(received_);
        bound_->ConversionDataFailed.Remove(failed_);
    }
    bound_ = nullptr;
}

void AppsFlyerProvider::OnDestroyed() {
    UnbindCoreIapEvents();
    Mirelo::Core::InitializationSucceeded().Remove(coreStarted_);
    Mirelo::Core::WillDeinitialize().Remove(coreStopping_);
}

std::map<std::string, std::string> AppsFlyerProvider::AdditionalData() {
    // No in-app purchase or advertisements module is part of this build, so their places stay
    // empty; the two cross-promotion modules come from the module table.
    const bool mediated = engine::Types::Find("Vandrel::Lumbra::IronSourceProvider") != nullptr;
    return {{"lbsdk", std::string(LBSDKVersion::Version) + " " + (mediated ? "IS" : "AL")},
            {"iap", ",,"},
            {"cp", LBCoreModules::ModuleVersion(LBCoreModules::CrossPromoDecoratorModule) + "," +
                       LBCoreModules::ModuleVersion(LBCoreModules::CrossPromoConnectorModule)},
            {"ads", ""},
            {"med", platform::LocalMediationSdk::PluginVersion}};
}

void AppsFlyerProvider::SendAdditionalData() {
    Log::Info("AppsFlyerProvider :: SendAdditionalData");
    IAttributionBackend* backend = Attribution();
    if (!backend) return;
    // A std::exception thrown while the metadata is built or handed over is logged and goes no
    // further, so it does not reach the code that raised the start event.
    try {
        backend->SetAdditionalData(AdditionalData());
    } catch (const std::exception& error) {
        Log::Error("AppsFlyerProvider :: SendAdditionalData Problem with ");
        Log::ErrorFormat("Error while sending AppsFlyer Additional Metadata.\n{0}\n{1}", error.what(), "");
    }
}

void AppsFlyerProvider::OnConversionDataSuccess(const ConversionDataMap& data) {
    auto* analytics = Mirelo::Core::GetService<Mirelo::IFirebaseService>();
    try {
        if (HasValue(data, "af_status")) {
            std::string source = "organic";
            // A media source counts only with the status "Non-organic": media_source "x" then
            // gives "x", while any other status, or a missing media source, leaves "organic".
            if (TextOf(data.at("af_status")) == "Non-organic" && HasValue(data, "media_source")) {
                source = TextOf(data.at("media_source"));
            }
            if (analytics) analytics->SetUserPropertyString("ad_network", source);
            engine::PreferenceStore::Current().SetString(AdSourceKey, source);
        }
        if (HasValue(data, "campaign") && analytics) analytics->SetUserPropertyString("campaign", TextOf(data.at("campaign")));
    } catch (const std::exception& error) {
        engine::Debug::LogWarning(std::string("AppsFlyerProvider :: onConversionDataSuccess :: ") + error.what());
    }
    // These steps stand after the catch, so the data is kept and OnReceivedConversionData runs
    // even when reading the values threw.
    conversionData_ = data;
    receivedConversionDataMap_ = true;
    hasConversionData_ = true;
    OnReceivedConversionData();
}

void AppsFlyerProvider::OnConversionDataFail(const std::string& error) {
    Log::Warning("AppsFlyerProvider :: ConversionDataFailed :: " + error);
    if (auto* analytics = Mirelo::Core::GetService<Mirelo::IFirebaseService>()) {
        analytics->SetUserPropertyString("ad_network", "unknown");
    }
    // Set on failure too, as the outcome is now known, while receivedConversionDataMap_ is left
    // alone. The ad source stored in preferences is not touched either.
    hasConversionData_ = true;
    OnReceivedConversionData();
}

}  // namespace Vandrel::Lumbra
