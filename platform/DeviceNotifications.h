#pragma once
// Two small outside services and their stand-ins:
//   - the local-notification service: channels, the permission to post, scheduled
//     notifications (each appended as one JSON line to notifications.jsonl in the data folder:
//     {"id", "channel", "title", "text", "fireTime"}); the permission is granted on request
//     unless the "notifications" section says {"grantPermission": false};
//   - the social-network SDK: it initialises after "social"/"initDelaySeconds" and records
//     the app events it is given (kept in memory and logged).
// Both are safe from any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/serialization/Json.h"
#include "platform/CallbackDispatcher.h"
#include "platform/RecordFile.h"

namespace platform {

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    int importance = 3;
};

struct ScheduledNotification {
    std::int32_t id = 0;
    std::string channel;
    std::string title;
    std::string text;
    // Local date and time, "YYYY-MM-DDTHH:MM:SS".
    std::string fireTime;
};

class LocalNotificationService final {
public:
    static constexpr const char* FileName = "notifications.jsonl";

    explicit LocalNotificationService(const engine::JsonNode& settings);

    void RegisterChannel(const NotificationChannel& channel);
    bool HasPermission(std::string_view permission) const;
    void RequestPermission(std::string_view permission);
    // The id of the scheduled notification.
    std::int32_t SendNotification(std::string_view title, std::string_view text, std::string_view fireTime,
                                  std::string_view channelId);

    std::vector<NotificationChannel> Channels() const;
    std::vector<ScheduledNotification> Scheduled() const;
    int PermissionRequests() const;
    void SetGrantPermission(bool grant);

private:
    mutable std::mutex mutex_;
    bool grant_ = true;
    std::set<std::string, std::less<>> granted_;
    int permissionRequests_ = 0;
    std::int32_t nextId_ = 1;
    std::vector<NotificationChannel> channels_;
    std::vector<ScheduledNotification> scheduled_;
    RecordFile records_{"Notification stand-in"};
};

class LocalSocialSdk final : public std::enable_shared_from_this<LocalSocialSdk> {
public:
    LocalSocialSdk(std::shared_ptr<CallbackDispatcher> dispatcher, const engine::JsonNode& settings);

    // Starts the SDK; it reports itself initialised after the configured delay (on the main
    // thread) and then calls `onInitComplete`. Later calls do nothing (their callbacks are
    // never called).
    void Init(std::function<void()> onInitComplete = {});
    bool IsInitialized() const;
    void LogAppEvent(std::string_view name);
    // An app event with a value to sum and text parameters.
    void LogAppEvent(std::string_view name, float valueToSum, const std::map<std::string, std::string>& parameters);
    void LogPurchase(double amount, std::string_view currency);

    std::vector<std::string> AppEvents() const;
    // "<amount> <currency>" per purchase.
    std::vector<std::string> Purchases() const;
    int InitCalls() const;
    void SetInitDelay(double seconds);

private:
    std::shared_ptr<CallbackDispatcher> dispatcher_;
    mutable std::mutex mutex_;
    double initDelay_ = 0.2;
    bool started_ = false;
    bool initialized_ = false;
    int initCalls_ = 0;
    std::vector<std::string> appEvents_;
    std::vector<std::string> purchases_;
};

}  // namespace platform
