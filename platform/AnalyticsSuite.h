#pragma once
// The analytics, remote-configuration and crash-reporting suite, as the publisher's Java
// wrappers use it, and its local stand-in.
//
// Sections:
//   1. IAnalyticsSuite: what the wrappers call
//   2. LocalAnalyticsSuite: the stand-in
//
// The stand-in on this machine:
//   - analytics events and user properties are appended to analytics.jsonl in the data
//     folder, one JSON object per line: {"time": "<UTC, ISO 8601>", "name": ..., "params": {...}}
//     (a user property is the line named "user_property" with params {"name", "value"});
//   - remote values are assets/remote-config.json, overridden key by key by
//     remote-config.json in the data folder, read when a fetch completes, after the fetch
//     delay; a fetch may be set to fail;
//   - crash-report keys, messages and handled exceptions are kept and logged.
// Identifiers (user ids, the app-instance id) are logged masked.
//
// Every operation is safe from any thread: the ad SDK reports impressions from its own thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Result.h"
#include "engine/serialization/Json.h"
#include "platform/CallbackDispatcher.h"
#include "platform/RecordFile.h"

namespace platform {

using RemoteConfigEntries = std::vector<std::pair<std::string, std::string>>;

// ---- 1. IAnalyticsSuite ---------------------------------------------------------------------

class IAnalyticsSuite {
public:
    virtual ~IAnalyticsSuite() = default;

    // Analytics. `params` is a JSON object of the event's parameters (numbers keep whether
    // they were integers or decimals).
    virtual void LogEvent(std::string_view name, const engine::JsonNode& params) = 0;
    virtual void SetUserProperty(std::string_view name, std::string_view value) = 0;
    virtual void SetUserId(std::string_view userId) = 0;
    virtual void SetAnalyticsConsent(bool granted) = 0;
    virtual void SetSessionTimeoutDuration(std::int64_t seconds) = 0;
    // The suite's identifier of this installation, answered later through `reply`.
    virtual void RequestAppInstanceId(std::function<void(std::string)> reply) = 0;

    // Remote configuration. `initialized` and `done` are called once, later.
    virtual void InitializeRemoteConfig(std::int64_t minimumFetchIntervalSeconds, std::function<void()> initialized) = 0;
    virtual void FetchRemoteConfig(std::function<void(bool succeeded)> done) = 0;
    // The values of the last successful fetch, in file order.
    virtual RemoteConfigEntries ActivatedRemoteConfig() const = 0;

    // Crash reporting. `value` is a JSON string, integer, decimal or boolean.
    virtual void SetCustomKey(std::string_view key, const engine::JsonNode& value) = 0;
    virtual void LogCrashMessage(std::string_view message) = 0;
    virtual void SetCrashUserId(std::string_view userId) = 0;
    virtual void RecordHandledException(std::string_view description) = 0;
    virtual void SetCrashCollectionEnabled(bool enabled) = 0;
    // An uncaught exception that ends the application: recorded (and written to the crash
    // file) before the process goes.
    virtual void RecordCrash(std::string_view thread, std::string_view description) = 0;
};

// ---- 2. LocalAnalyticsSuite -----------------------------------------------------------------

struct AnalyticsRecord {
    std::string time;
    std::string name;
    engine::JsonNode params;
};

// Made with std::make_shared: answers under way hold it weakly and are dropped once it is gone.
class LocalAnalyticsSuite final : public IAnalyticsSuite, public std::enable_shared_from_this<LocalAnalyticsSuite> {
public:
    static constexpr const char* AnalyticsFileName = "analytics.jsonl";
    static constexpr const char* RemoteConfigFileName = "remote-config.json";
    static constexpr const char* CrashFileName = "crashes.jsonl";

    // Reads the "analytics", "remoteConfig" and "crashReporting" sections of the settings:
    //   analytics:      appInstanceId (text; empty: a new one per run), appInstanceIdDelaySeconds,
    //                   callbackThread, writeFile (bool, default true)
    //   remoteConfig:   initializeDelaySeconds, fetchDelaySeconds, fetchFails (bool),
    //                   callbackThread
    LocalAnalyticsSuite(std::shared_ptr<CallbackDispatcher> dispatcher, const engine::JsonNode& settings);

    void LogEvent(std::string_view name, const engine::JsonNode& params) override;
    void SetUserProperty(std::string_view name, std::string_view value) override;
    void SetUserId(std::string_view userId) override;
    void SetAnalyticsConsent(bool granted) override;
    void SetSessionTimeoutDuration(std::int64_t seconds) override;
    void RequestAppInstanceId(std::function<void(std::string)> reply) override;
    void InitializeRemoteConfig(std::int64_t minimumFetchIntervalSeconds, std::function<void()> initialized) override;
    void FetchRemoteConfig(std::function<void(bool succeeded)> done) override;
    RemoteConfigEntries ActivatedRemoteConfig() const override;
    void SetCustomKey(std::string_view key, const engine::JsonNode& value) override;
    void LogCrashMessage(std::string_view message) override;
    void SetCrashUserId(std::string_view userId) override;
    void RecordHandledException(std::string_view description) override;
    void SetCrashCollectionEnabled(bool enabled) override;
    void RecordCrash(std::string_view thread, std::string_view description) override;

    // The remote values a fetch would give now: the packaged file with the data folder's
    // overrides and the scripted ones. A damaged file is logged and skipped.
    RemoteConfigEntries LoadRemoteValues() const;
    static std::filesystem::path AnalyticsFile();

    // Scripting (tests, the host).
    void SetCallbackThread(CallbackThread thread);
    void SetInitializeDelay(double seconds);
    void SetFetchDelay(double seconds);
    void SetFetchFails(bool fails);
    void SetRemoteValue(std::string key, std::string value);
    void ClearRemoteValueOverrides();
    void SetAppInstanceId(std::string id);

    // What was recorded.
    std::vector<AnalyticsRecord> Events() const;
    std::map<std::string, std::string> UserProperties() const;
    std::string UserId() const;
    std::optional<bool> AnalyticsConsent() const;
    std::optional<std::int64_t> SessionTimeoutSeconds() const;
    std::map<std::string, engine::JsonNode> CustomKeys() const;
    // The custom keys in the order they were first set.
    std::vector<std::string> CustomKeyOrder() const;
    std::vector<std::string> Crashes() const;
    std::vector<std::string> CrashMessages() const;
    std::vector<std::string> HandledExceptions() const;
    std::optional<bool> CrashCollectionEnabled() const;
    std::optional<std::int64_t> MinimumFetchIntervalSeconds() const;
    int fetchCount() const;

private:
    void Append(std::string_view name, const engine::JsonNode& params);
    void CompleteFetch(const std::function<void(bool)>& done);

    std::shared_ptr<CallbackDispatcher> dispatcher_;
    mutable std::mutex mutex_;
    CallbackThread callbackThread_ = CallbackThread::Main;
    CallbackThread remoteThread_ = CallbackThread::Main;
    double appInstanceIdDelay_ = 0.1;
    double initializeDelay_ = 0.1;
    double fetchDelay_ = 0.5;
    bool fetchFails_ = false;
    bool writeFile_ = true;
    RecordFile records_{"Analytics stand-in"};
    std::string appInstanceId_;
    std::map<std::string, std::string> remoteOverrides_;
    RemoteConfigEntries activated_;
    std::optional<std::int64_t> minimumFetchInterval_;
    int fetchCount_ = 0;

    std::vector<AnalyticsRecord> events_;
    std::map<std::string, std::string> userProperties_;
    std::string userId_;
    std::optional<bool> consent_;
    std::optional<std::int64_t> sessionTimeout_;
    std::map<std::string, engine::JsonNode> customKeys_;
    std::vector<std::string> customKeyOrder_;
    std::vector<std::string> crashes_;
    std::vector<std::string> crashMessages_;
    std::vector<std::string> handledExceptions_;
    std::optional<bool> collectionEnabled_;
};

}  // namespace platform
