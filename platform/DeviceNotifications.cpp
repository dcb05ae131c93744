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
    if (grant_) granted_.insert(std::string(permission));
}

std::int32_t LocalNotificationService::SendNotification(std::string_view title, std::string_view text,
                                                        std::string_view fireTime, std::string_view channelId) {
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
    double delay;
    {
        std::lock_guard lock(mutex_);
        ++initCalls_;
        if (started_) return;
        started_ = true;
        delay = initDelay_;
    }
    std::weak_ptr<LocalSocialSdk> weak = weak_from_this();
    dispatcher_->Schedule(
        delay, CallbackThread::Main,
        [weak, onInitComplete = std::move(onInitComplete)] {
            auto self = weak.lock();
            if (!self) return;
            {
                std::lock_guard lock(self->mutex_);
                self->initialized_ = true;
            }
            if (onInitComplete) onInitComplete();
        },
        "social stand-in initialisation");
}

bool LocalSocialSdk::IsInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

void LocalSocialSdk::LogAppEvent(std::string_view name) {
    {
        std::lock_guard lock(mutex_);
        appEvents_.emplace_back(name);
    }
    engine::Debug::Log("Social stand-in: app event " + std::string(name));
}

void LocalSocialSdk::LogAppEvent(std::string_view name, float valueToSum,
                                 const std::map<std::string, std::string>& parameters) {
    std::string text = "Social stand-in: app event " + std::string(name) + " value " + std::to_string(valueToSum);
    for (const auto& [key, value] : parameters) text += " " + key + "=" + value;
    {
        std::lock_guard lock(mutex_);
        appEvents_.emplace_back(name);
    }
    engine::Debug::Log(text);
}

void LocalSocialSdk::LogPurchase(double amount, std::string_view currency) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %s", amount, std::string(currency).c_str());
    {
        std::lock_guard lock(mutex_);
        purchases_.emplace_back(text);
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
    initDelay_ = seconds;
}

}  // namespace platform
