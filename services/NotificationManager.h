#pragma once
// NotificationManager: registers the game's notification channel once per install, asks for
// the permission to post notifications, and schedules two reminders, 24 h and 48 h after the
// first start. The "set" flag is written only once both reminders are handed over, so a start
// cut short schedules them again next time.

#include <cstdint>
#include <string>

#include "engine/scene/Component.h"
#include "engine/loop/DateTime.h"

namespace Tavik::Core {

class NotificationManager : public engine::Component {
public:
    static constexpr const char* CHANNEL_ID = "my_channel_01";
    static constexpr const char* kStore = "notifications";
    static constexpr const char* kSetKey = "set";
    static constexpr const char* kPermission = "android.permission.POST_NOTIFICATIONS";

    engine::DateTime m_AppOpenedTimestamp;
    std::int32_t m_Notification24hId = 0;
    std::int32_t m_Notification48hId = 0;

    void OnStart() override;
    void ScheduleNotifications();
};

}  // namespace Tavik::Core
