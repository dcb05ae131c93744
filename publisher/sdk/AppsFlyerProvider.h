#pragma once
// AppsFlyerProvider: the SDK's door to the attribution service. It sends the SDK's module
// versions as additional attribution data once the attribution provider has started, turns
// the install's conversion data into the analytics user properties "ad_network" and
// "campaign" and into the stored ad source ("LBSDK_ad_source"), and tells the facade when
// conversion data (or its failure) has arrived.
//
// Sections:
//   1. IAttributionBackend: what an attribution service offers the SDK
//   2. AppsFlyerProvider: the component on the facade's child "AppsFlyerProvider"
//
// An attribution service installs itself as the backend when it starts (tests install a
// scripted one). Without a backend nothing is bound and no conversion data ever arrives; the
// facade knows that through hasAttributionService() and does not wait for it beyond its
// deep-link wait. Main thread only.

#include <any>
#include <map>
#include <string>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace Vandrel::Lumbra {

using ConversionDataMap = std::map<std::string, std::any>;

// ---- 1. IAttributionBackend ---------------------------------------------------------------------

enum class ConversionDataStatus { None, Received, Failed };

class IAttributionBackend {
public:
    virtual ~IAttributionBackend() = default;
    virtual std::string UniqueDeviceId() const = 0;
    virtual void SetCustomUserId(const std::string& id) = 0;
    // An in-app event with its values.
    virtual void SendEvent(const std::string& name, const std::map<std::string, std::string>& values) = 0;
    // Mediation kind 0 is the ad mediation the adapter serves.
    virtual void LogAdRevenue(const std::string& network, int mediation, double revenue, const std::string& currency,
                              const std::map<std::string, std::string>& additional) = 0;
    virtual void SetAdditionalData(const std::map<std::string, std::string>& data) = 0;

    virtual bool IsAttributionProviderStarted() const = 0;
    virtual ConversionDataStatus conversionDataStatus() const = 0;
    virtual const ConversionDataMap& conversionData() const = 0;

    engine::Event<> AttributionProviderStarted;
    engine::Event<const ConversionDataMap&> ConversionDataReceived;
    engine::Event<const std::string&> ConversionDataFailed;
};

// ---- 2. AppsFlyerProvider -----------------------------------------------------------------------

class AppsFlyerProvider : public engine::Component {
public:
    static constexpr const char* AdSourceKey = "LBSDK_ad_source";

    // The installed backend, or null.
    static IAttributionBackend*& Backend();

    virtual void Initialize();
    bool hasAttributionService() const { return Backend() != nullptr; }
    // True once conversion data or its failure arrived.
    bool HasConversionData() const { return hasConversionData_; }
    const ConversionDataMap& ConversionData() const { return conversionData_; }

    void SendAdditionalData();
    // Where the attribution service's answers enter; both raise ReceivedConversionData.
    void OnConversionDataSuccess(const ConversionDataMap& data);
    void OnConversionDataFail(const std::string& error);
    virtual void OnReceivedConversionData() { ReceivedConversionData.Invoke(); }
    // The shorter names the facade's tests use.
    void ReportConversionData(const ConversionDataMap& data) { OnConversionDataSuccess(data); }
    void ReportConversionDataFailed(const std::string& error) { OnConversionDataFail(error); }

    // The additional data, in order: "lbsdk", "iap", "cp", "ads", "med".
    static std::map<std::string, std::string> AdditionalData();

    void OnDestroyed() override;

    engine::Event<> ReceivedConversionData;

private:
    void BindCoreIapEvents();
    void UnbindCoreIapEvents();

    bool hasConversionData_ = false;
    ConversionDataMap conversionData_;
    IAttributionBackend* bound_ = nullptr;
    engine::Subscription started_, received_, failed_, coreStarted_, coreStopping_;
};

}  // namespace Vandrel::Lumbra
