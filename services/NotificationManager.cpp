/*
 * Schedules two local reminders counted from the first start and remembers in the database that it
 * has done so. OnStart() leaves at once when the flag is set; otherwise it registers the channel,
 * asks for permission if needed, notes the time, schedules and writes the flag.
 */
#include "services/NotificationManager.h"

#include <cstdio>

#include "engine/log/Debug.h"
#include "engine/types/Types.h"
#include "framework/persistence/Database.h"
#include "publisher/sdk/DeviceSdks.h"

ENGINE_REGISTER(Tavik::Core::NotificationManager, engine::Component);

namespace Tavik::Core {

using Vandrel::Lumbra::LocalNotifications;

namespace {

// Zero-padded date and time without a zone, such as 2024-03-05T07:08:09. That is 19 characters,
// well within the buffer.
std::string LocalTimeText(const engine::DateTime& time) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", time.Year(), time.Month(), time.Day(), time.Hour(),
                  time.Minute(), time.Second());
    return text;
}

bool AlreadySet() {
    try {
        return Database::Read<bool>(NotificationManager::kStore, NotificationManager::kSetKey, "false");
    } catch (const std::exception& error) {
        // An unreadable flag counts as not set: the start goes on and schedules the reminders
        // instead of failing.
        engine::Debug::LogWarning(std::string("Notifications flag unreadable: ") + error.what());
        return false;
    }
}

}  // namespace

void NotificationManager::OnStart() {
    if (AlreadySet()) return;
    LocalNotifications::RegisterChannel(CHANNEL_ID, "Munchvale", "Munchvale", 3);
    if (!LocalNotifications::HasPermission(kPermission)) LocalNotifications::RequestPermission(kPermission);
    // Must be set before ScheduleNotifications(), which counts both reminders from it.
    m_AppOpenedTimestamp = engine::DateTime::Now();
    ScheduleNotifications();
    Database::Write<bool>(kStore, kSetKey, true);
}

void NotificationManager::ScheduleNotifications() {
    const engine::DateTime now = engine::DateTime::Now();
    const engine::DateTime at24 = m_AppOpenedTimestamp + engine::TimeSpan::FromHours(24);
    const engine::DateTime at48 = m_AppOpenedTimestamp + engine::TimeSpan::FromHours(48);
    // Only times still ahead are handed over. With an opening time 30 hours back, the first
    // reminder is skipped and the second is due in 18 hours.
    if (at24 > now) {
        m_Notification24hId = LocalNotifications::SendNotification(
            "Munchvale: More Meals To Create!", "Customers are waiting for your delicious creations!", LocalTimeText(at24),
            CHANNEL_ID);
    }
    if (at48 > now) {
        m_Notification48hId = LocalNotifications::SendNotification("Munchvale: Lets Eat!", "Even more satisfying levels await!",
                                                                    LocalTimeText(at48), CHANNEL_ID);
    }
}

}  // namespace Tavik::Core
