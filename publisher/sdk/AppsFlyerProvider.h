#pragma once
// AppsFlyerProvider: the SDK's door to the attribution service. It sends the SDK's module
// versions as additional attribution data once the attribution provider has started, turns
// the install's conversion data into the analytics user properties "ad_network" and
// "campaign" and into the stored ad source ("LBSDK_ad_source"), and tells the facade when
// conversion data (or its failure) has arrived.
//
// Sections:
//   1. The attribution service as the SDK sees it
//   2. AppsFlyerProvider: the component on the facade's child "AppsFlyerProvider"
//
// The attribution is the publisher core's attribution service while the core runs, unless a
// backend was installed in its place (tests and benchmarks install scripted ones). Without
// either nothing is bound and no conversion data ever arrives; the facade knows that through
// hasAttributionService() and does not wait for it beyond its deep-link wait. Main thread only.

#include <map>
#include <string>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "publisher/core/attribution/IAttributionService.h"

namespace Vandrel::Lumbra {

using ConversionDataMap = std::map<std::string, std::any>;

// ---- 1. The attribution service as the SDK sees it ----------------------------------------------

using ConversionDataMap = Mirelo::ConversionDataMap;
using ConversionDataStatus = Mirelo::ConversionStatus;
using IAttributionBackend = Mirelo::IAttributionBackend;

// ---- 2. AppsFlyerProvider -----------------------------------------------------------------------

class AppsFlyerProvider : public engine::Component {
public:
    static constexpr const char* AdSourceKey = "LBSDK_ad_source";

    // The backend installed in place of the core's attribution service, or null.
    static IAttributionBackend*& Backend();
    // The installed backend, else the running core's attribution service, else null.
    static IAttributionBackend* Attribution();

    virtual void Initialize();
    bool hasAttributionService() const { return Attribution() != nullptr; }
    // True once conversion data or its failure arrived.
    bool HasConversionData() const { return hasConversionData_; }
    const ConversionDataMap& ConversionData() const { return conversionData_; }
    // True once conversion data itself arrived (a failure report sets HasConversionData only).
    bool ReceivedConversionDataMap() const { return receivedConversionDataMap_; }

    // The core's start binds the attribution service's events; its stop unbinds them.
    void OnCoreInitializationSucceeded();
    void OnCoreWillDeinitialize();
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
    bool receivedConversionDataMap_ = false;
    ConversionDataMap conversionData_;
    IAttributionBackend* bound_ = nullptr;
    engine::Subscription started_, received_, failed_, coreStarted_, coreStopping_;
};

}  // namespace Vandrel::Lumbra
