#pragma once
// AppsFlyerProvider: the SDK's door to the attribution service: conversion data (or its
// failure), the custom user id, the unique device id and ad revenue.
//
// Sections:
//   1. IAttributionBackend: what an attribution service offers the SDK
//   2. AppsFlyerProvider: the component on the facade's child "AppsFlyerProvider"
//
// An attribution service installs itself as the backend when it starts (tests install a
// scripted one). Without a backend no conversion data ever arrives; the facade knows that
// through hasAttributionService() and does not wait for it beyond its deep-link wait.

#include <any>
#include <map>
#include <string>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace Vandrel::Lumbra {

using ConversionDataMap = std::map<std::string, std::any>;

// ---- 1. IAttributionBackend ---------------------------------------------------------------------

class IAttributionBackend {
public:
    virtual ~IAttributionBackend() = default;
    virtual std::string UniqueDeviceId() const = 0;
    virtual void SetCustomUserId(const std::string& id) = 0;
    // Mediation kind 0 is the ad mediation the adapter serves. Main thread.
    // An in-app event with its values. Main thread.
    virtual void SendEvent(const std::string& name, const std::map<std::string, std::string>& values) = 0;
    virtual void LogAdRevenue(const std::string& network, int mediation, double revenue, const std::string& currency,
                              const std::map<std::string, std::string>& additional) = 0;
};

// ---- 2. AppsFlyerProvider -----------------------------------------------------------------------

class AppsFlyerProvider : public engine::Component {
public:
    // The installed backend, or null. Main thread.
    static IAttributionBackend*& Backend();

    virtual void Initialize();
    bool hasAttributionService() const { return Backend() != nullptr; }
    // True once conversion data or its failure arrived.
    bool HasConversionData() const { return hasConversionData_; }
    const ConversionDataMap& ConversionData() const { return conversionData_; }

    // Where the attribution service's answers enter (main thread): both raise
    // ReceivedConversionData.
    void ReportConversionData(ConversionDataMap data);
    void ReportConversionDataFailed(const std::string& error);

    engine::Event<> ReceivedConversionData;

private:
    bool hasConversionData_ = false;
    ConversionDataMap conversionData_;
};

}  // namespace Vandrel::Lumbra
