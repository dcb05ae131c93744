/*
 * Forwards social and notification calls to the current platform, keeping no state and looking the
 * platform up again at each call.
 */
#include "publisher/sdk/DeviceSdks.h"

#include "platform/Platform.h"

namespace Vandrel::Lumbra {

// Nothing here checks IsInitialized first, so a repeated call reaches the platform again.
void SocialSdk::Init() {
    platform::Platform::Current().social().Init();
}

bool SocialSdk::IsInitialized() { return platform::Platform::Current().social().IsInitialized(); }

void SocialSdk::LogAppEvent(const std::string& name) { platform::Platform::Current().social().LogAppEvent(name); }

void SocialSdk::LogAppEvent(const std::string& name, float valueToSum, const std::map<std::string, std::string>& parameters) {
    platform::Platform::Current().social().LogAppEvent(name, valueToSum, parameters);
}

void SocialSdk::LogPurchase(double amount, const std::string& currency) {
    platform::Platform::Current().social().LogPurchase(amount, currency);
}

void LocalNotifications::RegisterChannel(const std::string& id, const std::string& name, const std::string& description,
                                         int importance) {
    // The channel is filled by position, and its first three values are all strings, so swapping
    // two of them would still compile.
    platform::Platform::Current().notifications().RegisterChannel(platform::NotificationChannel{id, name, description, importance});
}

bool LocalNotifications::HasPermission(const std::string& permission) {
    return platform::Platform::Current().notifications().HasPermission(permission);
}

void LocalNotifications::RequestPermission(const std::string& permission) {
    platform::Platform::Current().notifications().RequestPermission(permission);
}

// The fire time is handed on as text without being parsed here, so its format is a matter between
// the caller and the platform. The platform's number comes back unchanged.
std::int32_t LocalNotifications::SendNotification(const std::string& title, const std::string& text,
                                                  const std::string& fireTime, const std::string& channelId) {
    return platform::Platform::Current().notifications().SendNotification(title, text, fireTime, channelId);
}

}  // namespace Vandrel::Lumbra
