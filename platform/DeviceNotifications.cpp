/*
 * Two local substitutes for device services that keep what they are told so it can be read back.
 * The notification service stores channels, permissions and scheduled notifications in memory and
 * also appends each notification to a file as a line of JSON. The social SDK notes its calls as
 * text and answers logins, graph queries, shares and app requests with preset results, delivered
 * through the dispatcher on the main thread. Each class guards its state with its own mutex and
 * releases it before writing files, logging or running callbacks.
 */
#include "platform/DeviceNotifications.h"

#include <cstdio>

#include "engine/log/Debug.h"
#include "engine/resources/Application.h"
#include "platform/PlatformSettings.h"

namespace platform {

// ---- Local notifications ------------------------------------------------------------------------

LocalNotificationService::LocalNotificationService(const engine::JsonNode& settings) {
    grant_ = PlatformSettings::Bool(PlatformSettings::Section(settings, "notifications"), "grantPermission", true);
}

void LocalNotificationService::RegisterChannel(const NotificationChannel& channel) {
    std::lock_guard lock(mutex_);
    for (auto& existing : channels_) {
        // Registering an id again replaces the channel in its old position, so ids stay unique in
        // the list.
        if (existing.id == channel.id) {
            existing = channel;
            return;
        }
    }
    channels_.push_back(channel);
}

bool LocalNotificationService::HasPermission(std::string_view permission) const {
    std::lock_guard lock(mutex_);
    return granted_.find(permission) != granted_.end();
}

void LocalNotificationService::RequestPermission(std::string_view permission) {
    std::lock_guard lock(mutex_);
    ++permissionRequests_;
    // The setting matters only at the moment of a request: switching it off later does not take
    // back a permission already granted. Refused requests are counted as well.
    if (grant_) granted_.insert(std::string(permission));
}

std::int32_t LocalNotificationService::SendNotification(std::string_view title, std::string_view text,
                                                        std::string_view fireTime, std::string_view channelId) {
    // A local copy lets the JSON line be built and written after the lock is released, without
    // referring to an element of scheduled_ that another call could move by growing the vector.
    ScheduledNotification notification;
    {
        std::lock_guard lock(mutex_);
        notification = ScheduledNotification{nextId_++, std::string(channelId), std::string(title), std::string(text),
                                             std::string(fireTime)};
        scheduled_.push_back(notification);
    }
    engine::JsonNode line = engine::JsonNode::object();
    line["id"] = notification.id;
    line["channel"] = notification.channel;
    line["title"] = notification.title;
    line["text"] = notification.text;
    // The fire time is stored and written as the text it came in; it is not parsed or checked
    // here.
    line["fireTime"] = notification.fireTime;
    records_.AppendLine(engine::Application::dataFolder() / FileName, engine::Json::Dump(line));
    return notification.id;
}

std::vector<NotificationChannel> LocalNotificationService::Channels() const {
    std::lock_guard lock(mutex_);
    return channels_;
}

std::vector<ScheduledNotification> LocalNotificationService::Scheduled() const {
    std::lock_guard lock(mutex_);
    return scheduled_;
}

int LocalNotificationService::PermissionRequests() const {
    std::lock_guard lock(mutex_);
    return permissionRequests_;
}

void LocalNotificationService::SetGrantPermission(bool grant) {
    std::lock_guard lock(mutex_);
    grant_ = grant;
}

// ---- Social-network SDK -------------------------------------------------------------------------

LocalSocialSdk::LocalSocialSdk(std::shared_ptr<CallbackDispatcher> dispatcher, const engine::JsonNode& settings)
    : dispatcher_(std::move(dispatcher)) {
    initDelay_ = PlatformSettings::Number(PlatformSettings::Section(settings, "social"), "initDelaySeconds", initDelay_);
}

void LocalSocialSdk::Init(std::function<void()> onInitComplete) {
    Record("Init");
    Start(std::move(onInitComplete));
}

// Shared by both Init overloads, and safe to repeat. The first call schedules Complete; later
// calls made before it runs only add their callback to the pending list; calls made after it get
// their callback scheduled with no delay. Two early Inits therefore lead to one Complete that runs
// both callbacks, while initCalls_ reads 2.
void LocalSocialSdk::Start(std::function<void()> onInitComplete) {
    double delay;
    bool start = false;
    bool initialized;
    {
        std::lock_guard lock(mutex_);
        ++initCalls_;
        initialized = initialized_;
        // Checking initialized_ and queuing happen under one lock, the same one Complete holds
        // while it swaps the list. A callback thus either makes it into that batch or is scheduled
        // directly below, and is not left behind. It is moved only in the first case, so it is
        // still usable in the second.
        if (!initialized && onInitComplete) pendingCompletions_.push_back(std::move(onInitComplete));
        if (!started_) start = started_ = true;
        delay = initDelay_;
    }
    // A weak reference keeps a queued start from prolonging the object's life. The object must be
    // owned by a shared_ptr, otherwise the weak pointer is empty and initialisation never
    // completes.
    std::weak_ptr<LocalSocialSdk> weak = weak_from_this();
    if (initialized) {
        if (onInitComplete) dispatcher_->Schedule(0.0, CallbackThread::Main, std::move(onInitComplete), "social stand-in initialisation");
        return;
    }
    if (!start) return;
    dispatcher_->Schedule(
        delay, CallbackThread::Main,
        [weak] {
            if (auto self = weak.lock()) self->Complete();
        },
        "social stand-in initialisation");
}

void LocalSocialSdk::Init(const SocialInitSettings& settings, std::function<void(bool)> onHideUnity,
                          std::function<void()> onInitComplete) {
    auto flag = [](bool on) { return on ? "1" : "0"; };
    // Only the presence of the client token is noted, so its value stays out of the log and the
    // call list.
    Record("Init appId=" + settings.appId + " clientToken=" + (settings.clientToken.empty() ? "empty" : "set") +
           " cookie=" + flag(settings.cookie) + " logging=" + flag(settings.logging) + " status=" + flag(settings.status) +
           " xfbml=" + flag(settings.xfbml) + " frictionlessRequests=" + flag(settings.frictionlessRequests) +
           " authResponse=" + settings.authResponse + " locale=" + settings.locale);
    // Null callbacks are kept out of the list because ShowView calls every entry without checking
    // it.
    if (onHideUnity) {
        std::lock_guard lock(mutex_);
        viewCallbacks_.push_back(std::move(onHideUnity));
    }
    Start(std::move(onInitComplete));
}

// The flag is set before the callbacks run, so they see IsInitialized() as true, and they run
// without the lock, so they may call back into this object.
void LocalSocialSdk::Complete() {
    std::vector<std::function<void()>> completions;
    {
        std::lock_guard lock(mutex_);
        initialized_ = true;
        completions.swap(pendingCompletions_);
    }
    for (auto& completion : completions) completion();
}

bool LocalSocialSdk::IsInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

// Takes the mutex itself, which is why callers record before they lock. The text is logged first
// because it is moved into the list afterwards.
void LocalSocialSdk::Record(std::string call) {
    engine::Debug::LogDebug("Social stand-in: " + call);
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

// The member pointer selects which preset answer to use. It is copied at call time, so changing
// the preset later does not affect an answer already on its way. For a login, loggedIn_ changes at
// once, before the callback runs and even when there is none; a failed or cancelled login also
// clears an earlier successful one.
void LocalSocialSdk::Answer(const SocialAnswer LocalSocialSdk::*scripted, AnswerCallback callback, std::string origin) {
    SocialAnswer answer;
    {
        std::lock_guard lock(mutex_);
        answer = this->*scripted;
        if (scripted == &LocalSocialSdk::loginAnswer_) loggedIn_ = answer.error.empty() && !answer.cancelled;
    }
    if (!callback) return;
    dispatcher_->Schedule(0.0, CallbackThread::Main, [answer, callback = std::move(callback)] { callback(answer); },
                          std::move(origin));
}

namespace {

std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const auto& text : texts) joined += (joined.empty() ? "" : ",") + text;
    return joined;
}

// Entries come out in key order, since the map is sorted: b=2 and a=1 give "a=1,b=2" whatever the
// order of insertion.
std::string Joined(const std::map<std::string, std::string>& form) {
    std::string joined;
    for (const auto& [key, value] : form) joined += (joined.empty() ? "" : ",") + key + "=" + value;
    return joined;
}

}  // namespace

void LocalSocialSdk::ActivateApp() { Record("ActivateApp"); }

void LocalSocialSdk::LogInWithReadPermissions(const std::vector<std::string>& permissions, AnswerCallback callback) {
    Record("LogIn read " + Joined(permissions));
    Answer(&LocalSocialSdk::loginAnswer_, std::move(callback), "social stand-in login");
}

void LocalSocialSdk::LogInWithPublishPermissions(const std::vector<std::string>& permissions, AnswerCallback callback) {
    Record("LogIn publish " + Joined(permissions));
    // Uses the same preset as the read login, so SetLoginAnswer governs both.
    Answer(&LocalSocialSdk::loginAnswer_, std::move(callback), "social stand-in login");
}

void LocalSocialSdk::LogOut() {
    Record("LogOut");
    std::lock_guard lock(mutex_);
    loggedIn_ = false;
}

bool LocalSocialSdk::IsLoggedIn() const {
    std::lock_guard lock(mutex_);
    return loggedIn_;
}

void LocalSocialSdk::GraphApi(const std::string& query, SocialHttpMethod method,
                              const std::map<std::string, std::string>& form, AnswerCallback callback) {
    const char* name = method == SocialHttpMethod::Get ? "GET" : method == SocialHttpMethod::Post ? "POST" : "DELETE";
    Record("GraphApi " + std::string(name) + " " + query + " " + Joined(form));
    Answer(&LocalSocialSdk::graphAnswer_, std::move(callback), "social stand-in graph");
}

void LocalSocialSdk::ShareLink(const std::string& link, const std::string& title, const std::string& description,
                               const std::string& picture, AnswerCallback callback) {
    Record("ShareLink " + link + " title=" + title + " description=" + description + " picture=" + picture);
    Answer(&LocalSocialSdk::shareAnswer_, std::move(callback), "social stand-in share");
}

void LocalSocialSdk::AppRequest(const std::string& message, AnswerCallback callback) {
    Record("AppRequest " + message);
    Answer(&LocalSocialSdk::inviteAnswer_, std::move(callback), "social stand-in app request");
}

void LocalSocialSdk::SetDataProcessingOptions(const std::vector<std::string>& options) {
    Record("SetDataProcessingOptions " + Joined(options));
}

void LocalSocialSdk::SetAutoLogAppEventsEnabled(bool enabled) {
    Record(std::string("SetAutoLogAppEventsEnabled ") + (enabled ? "true" : "false"));
}

void LocalSocialSdk::SetAdvertiserTrackingEnabled(bool enabled) {
    Record(std::string("SetAdvertiserTrackingEnabled ") + (enabled ? "true" : "false"));
}

void LocalSocialSdk::SetLoginAnswer(SocialAnswer answer) {
    std::lock_guard lock(mutex_);
    loginAnswer_ = std::move(answer);
}

void LocalSocialSdk::SetGraphAnswer(SocialAnswer answer) {
    std::lock_guard lock(mutex_);
    graphAnswer_ = std::move(answer);
}

void LocalSocialSdk::SetShareAnswer(SocialAnswer answer) {
    std::lock_guard lock(mutex_);
    shareAnswer_ = std::move(answer);
}

void LocalSocialSdk::SetInviteAnswer(SocialAnswer answer) {
    std::lock_guard lock(mutex_);
    inviteAnswer_ = std::move(answer);
}

// Unlike the preset answers, these callbacks run directly on the calling thread, before ShowView
// returns. The list is copied so that they run unlocked and may register further ones through
// Init.
void LocalSocialSdk::ShowView(bool hidden) {
    std::vector<std::function<void(bool)>> callbacks;
    {
        std::lock_guard lock(mutex_);
        callbacks = viewCallbacks_;
    }
    for (auto& callback : callbacks) callback(hidden);
}

std::vector<std::string> LocalSocialSdk::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void LocalSocialSdk::LogAppEvent(std::string_view name) {
    {
        std::lock_guard lock(mutex_);
        appEvents_.emplace_back(name);
        // Added directly instead of through Record, so that the event and its call entry appear
        // under one lock and a reader never finds one without the other.
        calls_.push_back("AppEvent " + std::string(name));
    }
    engine::Debug::Log("Social stand-in: app event " + std::string(name));
}

void LocalSocialSdk::LogAppEvent(std::string_view name, float valueToSum,
                                 const std::map<std::string, std::string>& parameters) {
    std::string text = "app event " + std::string(name) + " value " + std::to_string(valueToSum);
    for (const auto& [key, value] : parameters) text += " " + key + "=" + value;
    {
        std::lock_guard lock(mutex_);
        appEvents_.emplace_back(name);
        // to_string prints six decimals, so a value of 1.5 is noted as "1.500000". AppEvents()
        // returns the name alone; value and parameters are found only in Calls().
        calls_.push_back("AppEvent " + std::string(name) + " value " + std::to_string(valueToSum) + " " + Joined(parameters));
    }
    engine::Debug::Log("Social stand-in: " + text);
}

void LocalSocialSdk::LogPurchase(double amount, std::string_view currency) { LogPurchase(amount, currency, {}); }

void LocalSocialSdk::LogPurchase(double amount, std::string_view currency,
                                 const std::map<std::string, std::string>& parameters) {
    char text[64];
    // An amount of 4.99 in USD becomes "4.99 USD". The currency is copied into a string because a
    // string_view need not end in a null character, which %s relies on. Text beyond 63 characters
    // is cut off by snprintf.
    std::snprintf(text, sizeof text, "%.2f %s", amount, std::string(currency).c_str());
    {
        std::lock_guard lock(mutex_);
        purchases_.emplace_back(text);
        // Parameters go into the call list only; the entry in Purchases() holds just amount and
        // currency.
        calls_.push_back(std::string("Purchase ") + text + (parameters.empty() ? "" : " " + Joined(parameters)));
    }
    engine::Debug::Log(std::string("Social stand-in: purchase ") + text);
}

std::vector<std::string> LocalSocialSdk::Purchases() const {
    std::lock_guard lock(mutex_);
    return purchases_;
}

std::vector<std::string> LocalSocialSdk::AppEvents() const {
    std::lock_guard lock(mutex_);
    return appEvents_;
}

int LocalSocialSdk::InitCalls() const {
    std::lock_guard lock(mutex_);
    return initCalls_;
}

void LocalSocialSdk::SetInitDelay(double seconds) {
    std::lock_guard lock(mutex_);
    // Has an effect only before the first Init, because that call reads the delay and schedules
    // the single Complete.
    initDelay_ = seconds;
}

}  // namespace platform
