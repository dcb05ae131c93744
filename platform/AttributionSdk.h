#pragma once
// The attribution SDK as the publisher's attribution service uses it, and its local stand-in.
//
// Sections:
//   1. Data (conversion outcomes, mediation-network codes, recorded calls)
//   2. LocalAttributionSdk: operations, purchase and ad-revenue connectors, scripting, records
//
// The stand-in on this machine ("attribution" section of the settings):
//   - Init takes the app's key, its application identifier and the listener, which the SDK
//     calls by method name with one text ("onConversionDataSuccess", "onConversionDataFail",
//     ...), as it would send messages to a named scene object;
//   - once started, the SDK answers the install's conversion data after
//     conversionDelaySeconds, on callbackThread ("main" by default): with "conversion" =
//     "received" the JSON text of conversionData (or the raw conversionText, which need not be
//     JSON at all), with "failed" the error conversionError, with "never" no answer at all;
//   - events and ad revenue are recorded in memory and appended as JSON lines to
//     attribution.jsonl in the data folder ({"time", "name", "params"}; an ad revenue is the
//     line named "ad_revenue"), unless writeFile is false;
//   - every call is recorded in order with its argument; identifiers are logged masked.
//
// Every operation is safe from any thread.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"
#include "engine/serialization/Json.h"
#include "platform/CallbackDispatcher.h"
#include "platform/RecordFile.h"

namespace platform {

// ---- 1. Data --------------------------------------------------------------------------------

// The SDK's listener: a method by name with one text argument.
using AttributionListener = std::function<void(const std::string& method, const std::string& text)>;

enum class ConversionOutcome { Received, Failed, Never };

// "received", "failed" or "never".
engine::Result<ConversionOutcome> ParseConversionOutcome(std::string_view text);

// The SDK's codes for the mediation that served an ad, for its ad-revenue connector.
struct AttributionMediationNetwork {
    static constexpr const char* IronSource = "ironsource";
    static constexpr const char* ApplovinMax = "applovinmax";
    static constexpr const char* Custom = "custom_mediation";
    static constexpr const char* DirectMonetization = "direct_monetization_network";
};

struct AttributionCall {
    std::string name;
    std::string argument;  // "" when the call has none
};

struct AttributionEvent {
    std::string name;
    std::map<std::string, std::string> values;
};

struct AttributionAdRevenue {
    std::string monetizationNetwork;
    std::string mediationNetwork;
    std::string currency;
    double revenue = 0.0;
    std::map<std::string, std::string> parameters;
};

// ---- 2. LocalAttributionSdk -----------------------------------------------------------------

// Made with std::make_shared: answers under way hold it weakly and are dropped once it is gone.
class LocalAttributionSdk final : public std::enable_shared_from_this<LocalAttributionSdk> {
public:
    static constexpr const char* FileName = "attribution.jsonl";
    // The SDK's listener methods for the conversion answer.
    static constexpr const char* ConversionSuccessMethod = "onConversionDataSuccess";
    static constexpr const char* ConversionFailMethod = "onConversionDataFail";

    LocalAttributionSdk(std::shared_ptr<CallbackDispatcher> dispatcher, const engine::JsonNode& settings);

    // The SDK. Start answers the conversion data once per run of the SDK; later starts only
    // record themselves.
    void Init(std::string_view devKey, std::string_view appId, AttributionListener listener);
    void SetIsDebug(bool debug);
    void EnableTcfDataCollection(bool enable);
    void Start();
    void SetCustomerUserId(std::string_view id);
    void SendEvent(std::string_view name, const std::optional<std::map<std::string, std::string>>& values);
    void SetAdditionalData(const std::map<std::string, std::string>& data);
    void UpdateServerUninstallToken(std::string_view token);
    // The SDK's own identifier of this installation.
    std::string GetAppsFlyerId() const;

    // The purchase connector.
    void InitPurchaseConnector(std::string_view store);
    void SetPurchaseConnectorSandbox(bool sandbox);
    void SetAutoLogSubscriptions(bool on);
    void SetAutoLogInApps(bool on);
    void EnablePurchaseValidationCallbacks(bool on);
    void BuildPurchaseConnector();
    void StartObservingTransactions();

    // The ad-revenue connector.
    void SetAdRevenueDebug(bool debug);
    void StartAdRevenue();
    void LogAdRevenue(const AttributionAdRevenue& revenue);

    // The SDK's JSON helper: a JSON object into a map of its members (texts, integers as
    // std::int64_t, decimals as double, booleans, null as an empty value, nested objects and
    // arrays as their compact JSON text). Fails for anything that is not a JSON object.
    static engine::Result<std::map<std::string, std::any>> ConversionDataToMap(std::string_view json);

    // Scripting (tests, the host).
    void SetCallbackThread(CallbackThread thread);
    void SetConversionDelay(double seconds);
    // The answer of the next start: received with `data` (a JSON object), ...
    void ScriptConversionReceived(const engine::JsonNode& data);
    // ... received as this raw text, ...
    void ScriptConversionText(std::string text);
    // ... failed with `error`, or never answered.
    void ScriptConversionFailed(std::string error);
    void ScriptConversionNever();
    // Calls a listener method now, on `thread`, as the SDK would (app-open attribution, a
    // second conversion answer).
    void CallListener(std::string method, std::string text, CallbackThread thread);

    // What was recorded.
    std::vector<AttributionCall> Calls() const;
    std::size_t CountCalls(std::string_view name) const;
    std::vector<AttributionEvent> Events() const;
    std::vector<AttributionAdRevenue> AdRevenues() const;
    std::map<std::string, std::string> AdditionalData() const;
    std::string CustomerUserId() const;
    std::string DevKey() const;
    std::string AppId() const;
    bool isInitialized() const;
    bool isStarted() const;

private:
    void Record(std::string name, std::string argument = "");
    void Append(std::string_view name, const engine::JsonNode& params);
    void ScheduleListenerCall(std::string method, std::string text, CallbackThread thread, double delay);
    void Deliver(const std::string& method, const std::string& text);

    std::shared_ptr<CallbackDispatcher> dispatcher_;
    mutable std::mutex mutex_;
    CallbackThread callbackThread_ = CallbackThread::Main;
    double conversionDelay_ = 1.0;
    ConversionOutcome outcome_ = ConversionOutcome::Received;
    std::string conversionText_;
    std::string conversionError_ = "conversion data unavailable";
    bool writeFile_ = true;
    RecordFile records_{"Attribution stand-in"};
    std::string deviceId_;

    AttributionListener listener_;
    bool initialized_ = false;
    bool started_ = false;
    bool conversionAnswered_ = false;
    std::string devKey_;
    std::string appId_;
    std::string customerUserId_;
    std::map<std::string, std::string> additionalData_;
    std::vector<AttributionCall> calls_;
    std::vector<AttributionEvent> events_;
    std::vector<AttributionAdRevenue> adRevenues_;
};

}  // namespace platform
