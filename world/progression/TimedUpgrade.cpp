/*
 * Keeps a booster's end as text and works out the remaining seconds and the countdown from it and
 * the clock at each call, caching nothing.
 */
#include "world/progression/TimedUpgrade.h"

#include <cstdlib>

#include "engine/text/DateTimeText.h"

void TimedUpgrade::Fields(engine::FieldVisitor& v) {
    v("id", id);
    v("name", name);
    v("longDescription", longDescription);
    v("affectDescription", affectDescription);
    v("icon", icon);
    v("maxSeconds", maxSeconds);
    v("expireOnAppReload", expireOnAppReload);
    v("isActive", isActive);
    v("isPermament", isPermament);
    v("endTime", endTime);
}

std::optional<engine::DateTime> TimedUpgrade::TryGetEndTime() const {
    if (endTime.empty()) return engine::DateTime::Now();
    engine::Result<engine::DateTimeFields> parsed = engine::ParseDateTime(endTime);
    if (!parsed.ok()) return std::nullopt;
    return engine::ToDateTime(parsed.value(), engine::DateTimeKind::Local);
}

engine::DateTime TimedUpgrade::GetEndTime() const {
    // Unreadable text becomes the earliest instant, which makes GetSecondsLeft hugely negative and
    // so counts as expired.
    return TryGetEndTime().value_or(engine::DateTime::MinValue());
}

double TimedUpgrade::GetSecondsLeft() const {
    return (GetEndTime() - engine::DateTime::Now()).TotalSeconds();
}

// Example: 125 seconds left give 2 minutes and 5 seconds, shown as 2:05.
std::string TimedUpgrade::GetTimeLeftString() const {
    const engine::TimeSpan left = engine::TimeSpan::FromSeconds(GetSecondsLeft());
    const int minutes = left.Minutes();
    const int seconds = left.Seconds();
    std::string text = std::to_string(minutes) + ":";
    // The sign is written by hand and the padding uses the magnitude, as otherwise -3 would come
    // out as "0-3".
    if (seconds < 0) text += "-";
    const int magnitude = std::abs(seconds);
    if (magnitude < 10) text += "0";
    text += std::to_string(magnitude);
    return text;
}

// Moves only the end; `isActive` and onExpire are left to the manager's next ClearExpired.
void TimedUpgrade::ForceExpire() {
    if (isPermament) return;
    endTime = ToEndTimeText(engine::DateTime::MinValue());
}

std::string TimedUpgrade::ToEndTimeText(engine::DateTime instant) {
    return engine::FormatDateTime(engine::ToFields(instant));
}
