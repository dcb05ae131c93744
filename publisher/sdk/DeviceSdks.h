#pragma once
// The game's direct doors to two outside SDKs: the social-network SDK (start and app events),
// used only in a run without the social-network wrapper (IFacebookService), and the device's
// local-notification service (channels, the permission to post, scheduled notifications).
// Main thread.

#include <cstdint>
#include <map>
#include <string>

#include "engine/core/Event.h"

namespace Vandrel::Lumbra {

class SocialSdk {
public:
    static void Init();
    static bool IsInitialized();
    static void LogAppEvent(const std::string& name);
    static void LogAppEvent(const std::string& name, float valueToSum, const std::map<std::string, std::string>& parameters);
    static void LogPurchase(double amount, const std::string& currency);
};

class LocalNotifications {
public:
    static void RegisterChannel(const std::string& id, const std::string& name, const std::string& description,
                                int importance);
    static bool HasPermission(const std::string& permission);
    static void RequestPermission(const std::string& permission);
    // `fireTime` is local time, "YYYY-MM-DDTHH:MM:SS"; the id of the scheduled notification.
    static std::int32_t SendNotification(const std::string& title, const std::string& text, const std::string& fireTime,
                                         const std::string& channelId);
};

}  // namespace Vandrel::Lumbra
