#pragma once
// The attribution service's contracts: the install's conversion data and its status, the
// provider-started flag and events, and what goes out to attribution (events, purchases, ad
// revenue, additional data, the customer user id).
//
// Sections:
//   1. Data (conversion data, statuses, mediations, store variants)
//   2. IAttributionBackend: the part the game SDK uses
//   3. IAttributionService: the core service
//
// The game SDK reads attribution through IAttributionBackend, so that a test or a benchmark
// can stand in for the whole service. Main thread only: the events are raised there.

#include <any>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Event.h"
#include "publisher/core/json/JsonSerializer.h"
#include "publisher/core/services/CoreService.h"

namespace Mirelo {

// ---- 1. Data ------------------------------------------------------------------------------------

// Conversion data by member name: texts, integers (std::int64_t), decimals (double),
// booleans; a null member holds no value; nested objects and arrays are their JSON text.
using ConversionDataMap = std::map<std::string, std::any>;

enum class ConversionStatus : std::int32_t { Unspecified = 0, None = Unspecified, Received = 1, Failed = 2 };

enum class AdRevenueMediation : std::int32_t { LevelPlay = 0, AppLovinMax = 1, Custom = 2, Direct = 3, Other = 4 };

// The store a build is published in.
enum class Store : std::int32_t { ios = 0, google_play = 1, amazon = 2, samsung = 3, huawei = 4, invalid = 5 };

}  // namespace Mirelo

template <>
struct Mirelo::JsonEnumNames<Mirelo::Store> {
    static constexpr std::array<std::pair<Mirelo::Store, std::string_view>, 6> names{{
        {Mirelo::Store::ios, "ios"},
        {Mirelo::Store::google_play, "google_play"},
        {Mirelo::Store::amazon, "amazon"},
        {Mirelo::Store::samsung, "samsung"},
        {Mirelo::Store::huawei, "huawei"},
        {Mirelo::Store::invalid, "invalid"},
    }};
    static constexpr bool serializeAsString = false;
};

namespace Mirelo {

// ---- 2. IAttributionBackend ---------------------------------------------------------------------

class IAttributionBackend {
public:
    virtual ~IAttributionBackend() = default;
    // The attribution SDK's own identifier of this installation.
    virtual std::string UniqueDeviceId() const = 0;
    virtual void SetCustomUserId(const std::string& id) = 0;
    // An in-app event with its values.
    virtual void SendEvent(const std::string& name, const std::map<std::string, std::string>& values) = 0;
    // `mediation` is an AdRevenueMediation value (0: the ad mediation the adapter serves).
    virtual void LogAdRevenue(const std::string& network, int mediation, double revenue, const std::string& currency,
                              const std::map<std::string, std::string>& additional) = 0;
    virtual void SetAdditionalData(const std::map<std::string, std::string>& data) = 0;

    virtual bool IsAttributionProviderStarted() const = 0;
    virtual ConversionStatus conversionDataStatus() const = 0;
    // The last conversion data of this run; empty before any.
    virtual const ConversionDataMap& conversionData() const = 0;

    engine::Event<> AttributionProviderStarted;
    engine::Event<const ConversionDataMap&> ConversionDataReceived;
    engine::Event<const std::string&> ConversionDataFailed;
};

// ---- 3. IAttributionService ---------------------------------------------------------------------

class IAttributionService : public virtual ICoreService, public IAttributionBackend {
public:
    ConversionStatus ConversionDataStatus() const { return conversionDataStatus(); }
    // None before any conversion data arrived in this run.
    virtual const ConversionDataMap* ConversionData() const = 0;

    // Starts the attribution SDK once the player has answered every kind of consent; at most
    // once a run.
    virtual void StartAttributionProvider() = 0;
    virtual void SendEvent(const std::string& eventName) = 0;
    using IAttributionBackend::SendEvent;
    virtual void TrackPurchase(double revenue, const std::string& currency, const std::string& contentId) = 0;
    virtual void LogAdRevenue(const std::string& monetizationNetwork, AdRevenueMediation mediation, double revenue,
                              const std::string& revenueCurrency,
                              const std::map<std::string, std::string>& revenueParameters) = 0;
    using IAttributionBackend::LogAdRevenue;
};

}  // namespace Mirelo
