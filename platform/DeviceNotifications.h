#pragma once
// Two small outside services and their stand-ins:
//   - the local-notification service: channels, the permission to post, scheduled
//     notifications (each appended as one JSON line to notifications.jsonl in the data folder:
//     {"id", "channel", "title", "text", "fireTime"}); the permission is granted on request
//     unless the "notifications" section says {"grantPermission": false};
//   - the social-network SDK: it initialises after "social"/"initDelaySeconds", records every
//     call it is given (kept in memory and logged: app events and purchases as info lines, the
//     other calls as debug lines "Social stand-in: <record>") and answers
//     login, graph, share and app requests with scriptable answers (on the main thread).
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

// The settings an initialisation is given.
struct SocialInitSettings {
    std::string appId;
    std::string clientToken;
    bool cookie = true;
    bool logging = true;
    bool status = true;
    bool xfbml = false;
    bool frictionlessRequests = true;
    std::string authResponse;
    std::string locale = "en_US";
};

enum class SocialHttpMethod { Get, Post, Delete };

// One answer of the SDK; the fields a kind of request does not use stay empty.
struct SocialAnswer {
    std::string error;
    bool cancelled = false;
    std::map<std::string, std::string> resultDictionary;
    std::string rawResult;
    // Login.
    std::string userId;
    std::string accessToken;
    std::string authenticationToken;
    std::string expirationTime;
    std::vector<std::string> permissions;
    // Graph.
    std::vector<std::string> resultList;
    bool hasTexture = false;
    // Share.
    std::string postId;
    // App request.
    std::string requestId;
    std::vector<std::string> recipients;
};

class LocalSocialSdk final : public std::enable_shared_from_this<LocalSocialSdk> {
public:
    using AnswerCallback = std::function<void(const SocialAnswer&)>;

    LocalSocialSdk(std::shared_ptr<CallbackDispatcher> dispatcher, const engine::JsonNode& settings);

    // Starts the SDK; it reports itself initialised after the configured delay (on the main
    // thread). Every call's `onInitComplete` is called once the SDK is up: the first call's
    // and those made meanwhile when it comes up, later ones on the next dispatch.
    void Init(std::function<void()> onInitComplete = {});
    // The same with settings and a view-visibility callback (hidden: the game is hidden).
    void Init(const SocialInitSettings& settings, std::function<void(bool)> onHideUnity,
              std::function<void()> onInitComplete);
    bool IsInitialized() const;
    void ActivateApp();
    void LogInWithReadPermissions(const std::vector<std::string>& permissions, AnswerCallback callback);
    void LogInWithPublishPermissions(const std::vector<std::string>& permissions, AnswerCallback callback);
    void LogOut();
    bool IsLoggedIn() const;
    void GraphApi(const std::string& query, SocialHttpMethod method, const std::map<std::string, std::string>& form,
                  AnswerCallback callback);
    void ShareLink(const std::string& link, const std::string& title, const std::string& description,
                   const std::string& picture, AnswerCallback callback);
    void AppRequest(const std::string& message, AnswerCallback callback);
    void SetDataProcessingOptions(const std::vector<std::string>& options);
    void SetAutoLogAppEventsEnabled(bool enabled);
    void SetAdvertiserTrackingEnabled(bool enabled);
    void LogAppEvent(std::string_view name);
    // An app event with a value to sum and text parameters.
    void LogAppEvent(std::string_view name, float valueToSum, const std::map<std::string, std::string>& parameters);
    void LogPurchase(double amount, std::string_view currency);
    void LogPurchase(double amount, std::string_view currency, const std::map<std::string, std::string>& parameters);

    std::vector<std::string> AppEvents() const;
    // "<amount> <currency>" per purchase.
    std::vector<std::string> Purchases() const;
    // One line per call in call order, e.g. "Init appId=... locale=en_US", "ActivateApp",
    // "SetAutoLogAppEventsEnabled true", "AppEvent x", "LogIn read email".
    std::vector<std::string> Calls() const;
    int InitCalls() const;
    void SetInitDelay(double seconds);
    // The answers of later requests; a login answer without error and not cancelled logs in.
    void SetLoginAnswer(SocialAnswer answer);
    void SetGraphAnswer(SocialAnswer answer);
    void SetShareAnswer(SocialAnswer answer);
    void SetInviteAnswer(SocialAnswer answer);
    // Calls every view-visibility callback given so far, as the SDK's own view would.
    void ShowView(bool hidden);

private:
    void Start(std::function<void()> onInitComplete);
    void Record(std::string call);
    // Calls back on the next dispatch with the scripted answer (a login one also logs in).
    void Answer(const SocialAnswer LocalSocialSdk::*scripted, AnswerCallback callback, std::string origin);
    void Complete();

    std::shared_ptr<CallbackDispatcher> dispatcher_;
    mutable std::mutex mutex_;
    double initDelay_ = 0.2;
    bool started_ = false;
    bool initialized_ = false;
    bool loggedIn_ = false;
    int initCalls_ = 0;
    std::vector<std::function<void()>> pendingCompletions_;
    std::vector<std::function<void(bool)>> viewCallbacks_;
    std::vector<std::string> appEvents_;
    std::vector<std::string> purchases_;
    std::vector<std::string> calls_;
    SocialAnswer loginAnswer_;
    SocialAnswer graphAnswer_;
    SocialAnswer shareAnswer_;
    SocialAnswer inviteAnswer_;
};

}  // namespace platform
