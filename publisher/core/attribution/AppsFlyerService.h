#pragma once
// The attribution service: drives the attribution SDK, which reports installs, events,
// purchases and ad revenue and tells the app where its user came from (the conversion data).
//
// Sections:
//   1. AppsFlyerConfigNode ("appsFlyer")
//   2. AppsFlyerListener: the scene object the SDK calls by method name
//   3. AppsFlyerService
//
// The SDK is initialised when the service starts and started once the player has answered
// every kind of consent: being asked is not enough, as a dialog still open (or one that
// failed) has given no answer the SDK could go by. It starts at most once a run; a run is the
// life of the persistent listener object, so the started flag, the listener and the last
// conversion data outlive a stop and a new start of the service, and go with the engine.
//
// Conversion data is logged with every value but its status redacted: campaigns and media
// sources say where this player came from. All work runs on the main thread; an SDK answer
// on another thread is moved there first.

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "publisher/core/attribution/IAttributionService.h"
#include "publisher/core/config/ConfigNode.h"

namespace platform {
class LocalAttributionSdk;
}  // namespace platform

namespace Mirelo {

// ---- 1. Configuration ---------------------------------------------------------------------------

class AppsFlyerConfigNode : public ConfigNode {
public:
    static constexpr const char* ConfigKey = "appsFlyer";

    // The SDK's key for this app: an identifier the app carries, not a secret.
    std::string devKey;
    bool startAutomatically = true;
    bool startRequiresCustomUserId = false;
    bool usePurchaseConnector = true;
    bool useAdRevenueConnector = true;
    bool debugMode = false;
    bool purchaseConnectorSandbox = false;
    bool adRevenueConnectorSandbox = false;
    Store storeVariant = Store::ios;

    std::string Key() const override { return ConfigKey; }
    template <class V>
    void Fields(V& v) {
        v("devKey", devKey);
        v("startAutomatically", startAutomatically);
        v("startRequiresCustomUserId", startRequiresCustomUserId);
        v("usePurchaseConnector", usePurchaseConnector);
        v("useAdRevenueConnector", useAdRevenueConnector);
        v("debugMode", debugMode);
        v("purchaseConnectorSandbox", purchaseConnectorSandbox);
        v("adRevenueConnectorSandbox", adRevenueConnectorSandbox);
        v("storeVariant", storeVariant);
    }
};

// ---- 2. AppsFlyerListener -----------------------------------------------------------------------

class AppsFlyerListener : public engine::Component {
public:
    static constexpr const char* ObjectName = "AppsFlyerListener";

    // The SDK's call of `method` with its text; an unknown method is logged and dropped.
    void ReceiveMessage(const std::string& method, const std::string& text);

    void onConversionDataSuccess(const std::string& conversionData);
    void onConversionDataFail(const std::string& error);
    void onAppOpenAttribution(const std::string& attributionData);
    void onAppOpenAttributionFailure(const std::string& error);
    void didReceivePurchaseRevenueValidationInfo(const std::string& validationInfo);
    void didReceivePurchaseRevenueError(const std::string& error);

    engine::Event<const std::string&> ConversionDataSuccess;
    engine::Event<const std::string&> ConversionDataFail;
    engine::Event<const std::string&> AppOpenAttribution;
    engine::Event<const std::string&> AppOpenAttributionFailure;
};

// ---- 3. AppsFlyerService ------------------------------------------------------------------------

class AppsFlyerService final : public CoreService, public IAttributionService {
public:
    static constexpr const char* BillingClassName = "com.android.billingclient.api.BillingClientStateListener";

    AppsFlyerService() = default;
    ~AppsFlyerService() override;
    AppsFlyerService(const AppsFlyerService&) = delete;
    AppsFlyerService& operator=(const AppsFlyerService&) = delete;

    // IAttributionBackend and IAttributionService.
    std::string UniqueDeviceId() const override;
    void SetCustomUserId(const std::string& customUserId) override;
    void SendEvent(const std::string& eventName) override;
    void SendEvent(const std::string& eventName, const std::map<std::string, std::string>& parameters) override;
    void TrackPurchase(double revenue, const std::string& currency, const std::string& contentId) override;
    void LogAdRevenue(const std::string& monetizationNetwork, AdRevenueMediation mediation, double revenue,
                      const std::string& revenueCurrency,
                      const std::map<std::string, std::string>& revenueParameters) override;
    // A mediation number outside AdRevenueMediation is logged and sends nothing.
    void LogAdRevenue(const std::string& network, int mediation, double revenue, const std::string& currency,
                      const std::map<std::string, std::string>& additional) override;
    void SetAdditionalData(const std::map<std::string, std::string>& additionalData) override;
    void StartAttributionProvider() override;

    bool IsAttributionProviderStarted() const override { return isAttributionProviderStarted_; }
    ConversionStatus conversionDataStatus() const override { return conversionDataStatus_; }
    const ConversionDataMap& conversionData() const override;
    const ConversionDataMap* ConversionData() const override;

    // The SDK's conversion answers, as the listener passes them on.
    void OnConversionDataSuccess(const std::string& conversionData);
    void OnConversionDataFail(const std::string& error);

    const std::shared_ptr<AppsFlyerConfigNode>& configNode() const { return configNode_; }
    // Whether a customer user id was given to this service (the analytics identifier then
    // stays out of the SDK's start).
    bool hasCustomUserId() const { return hasCustomUserId_; }
    // The listener of this run: made by the first start of a service, kept over stops, and
    // null before that and once the engine has destroyed it.
    static AppsFlyerListener* appsFlyerListener();
    // Whether the SDK was started in this run (by any instance of the service).
    static bool appsFlyerStarted();

protected:
    void OnInitialize() override;
    void OnDeinitialize() override;

private:
    // The platform's SDK, taken on first use.
    platform::LocalAttributionSdk& Sdk() const;
    void InitAppsFlyerPurchaseConnector();
    void InitAppsFlyerAdRevenueConnector();
    void OnConsentChanged();
    void UnsubscribeFromConsent();
    void SetUserProperty(const std::string& name, const std::string& value);

    mutable std::shared_ptr<platform::LocalAttributionSdk> sdk_;
    std::shared_ptr<AppsFlyerConfigNode> configNode_;
    bool hasCustomUserId_ = false;
    bool isAttributionProviderStarted_ = false;
    ConversionStatus conversionDataStatus_ = ConversionStatus::Unspecified;
    bool waitingForConsent_ = false;
    engine::Subscription consentChanged_, conversionSuccess_, conversionFail_;
    // Cleared when the service goes, for handlers left behind by a service that was not stopped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Mirelo
