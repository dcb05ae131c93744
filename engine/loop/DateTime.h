#pragma once
// DateTime and TimeSpan: the wall clock, in 100-nanosecond ticks since 0001-01-01 00:00.
//
// Now() is the local time, UtcNow() the universal time. Both come from the system clock
// unless a test sets the clock (SetUtcNowForTests); a set clock stands still except when a
// test advances it (AdvanceForTests), which the manual engine clock does for every real second
// it moves. Arithmetic saturates at MinValue / MaxValue instead of overflowing, so dates read
// from outside can never make it misbehave. Culture-dependent text forms live in engine/text.

#include <cstdint>
#include <optional>

namespace engine {

struct TimeSpan {
    std::int64_t ticks = 0;

    static constexpr std::int64_t TicksPerMillisecond = 10'000;
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerMinute = TicksPerSecond * 60;
    static constexpr std::int64_t TicksPerHour = TicksPerMinute * 60;
    static constexpr std::int64_t TicksPerDay = TicksPerHour * 24;

    static TimeSpan FromTicks(std::int64_t t) { return {t}; }
    static TimeSpan FromMilliseconds(double v);
    static TimeSpan FromSeconds(double v);
    static TimeSpan FromMinutes(double v) { return FromSeconds(v * 60.0); }
    static TimeSpan FromHours(double v) { return FromSeconds(v * 3600.0); }
    static TimeSpan FromDays(double v) { return FromSeconds(v * 86400.0); }
    static constexpr TimeSpan Zero() { return {0}; }

    double TotalMilliseconds() const { return static_cast<double>(ticks) / TicksPerMillisecond; }
    double TotalSeconds() const { return static_cast<double>(ticks) / TicksPerSecond; }
    double TotalMinutes() const { return static_cast<double>(ticks) / TicksPerMinute; }
    double TotalHours() const { return static_cast<double>(ticks) / TicksPerHour; }
    double TotalDays() const { return static_cast<double>(ticks) / TicksPerDay; }
    // Components, with the sign of the span.
    int Days() const { return static_cast<int>(ticks / TicksPerDay); }
    int Hours() const { return static_cast<int>(ticks / TicksPerHour % 24); }
    int Minutes() const { return static_cast<int>(ticks / TicksPerMinute % 60); }
    int Seconds() const { return static_cast<int>(ticks / TicksPerSecond % 60); }
    int Milliseconds() const { return static_cast<int>(ticks / TicksPerMillisecond % 1000); }

    friend TimeSpan operator+(TimeSpan a, TimeSpan b);
    friend TimeSpan operator-(TimeSpan a, TimeSpan b);
    friend TimeSpan operator-(TimeSpan a) { return {a.ticks == INT64_MIN ? INT64_MAX : -a.ticks}; }
    friend auto operator<=>(TimeSpan, TimeSpan) = default;
};

enum class DateTimeKind { Unspecified, Utc, Local };

class DateTime {
public:
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999LL;  // 9999-12-31 23:59:59.9999999

    DateTime() = default;
    explicit DateTime(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    // Out-of-range parts are clamped into range (month 1..12, day within the month, ...).
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
             DateTimeKind kind = DateTimeKind::Unspecified);

    static DateTime Now();
    static DateTime UtcNow();
    static DateTime Today() { return Now().Date(); }
    static DateTime MinValue() { return DateTime(0); }
    static DateTime MaxValue() { return DateTime(MaxTicks); }
    static DateTime FromUnixSeconds(double seconds);
    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);

    std::int64_t Ticks() const { return ticks_; }
    DateTimeKind Kind() const { return kind_; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerHour % 24); }
    int Minute() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerMinute % 60); }
    int Second() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerSecond % 60); }
    int Millisecond() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerMillisecond % 1000); }
    // 0 = Sunday ... 6 = Saturday.
    int DayOfWeek() const { return static_cast<int>((ticks_ / TimeSpan::TicksPerDay + 1) % 7); }
    int DayOfYear() const;
    DateTime Date() const { return DateTime(ticks_ - ticks_ % TimeSpan::TicksPerDay, kind_); }
    TimeSpan TimeOfDay() const { return {ticks_ % TimeSpan::TicksPerDay}; }
    double ToUnixSeconds() const;

    DateTime Add(TimeSpan span) const;
    DateTime AddTicks(std::int64_t t) const { return Add({t}); }
    DateTime AddMilliseconds(double v) const { return Add(TimeSpan::FromMilliseconds(v)); }
    DateTime AddSeconds(double v) const { return Add(TimeSpan::FromSeconds(v)); }
    DateTime AddMinutes(double v) const { return Add(TimeSpan::FromMinutes(v)); }
    DateTime AddHours(double v) const { return Add(TimeSpan::FromHours(v)); }
    DateTime AddDays(double v) const { return Add(TimeSpan::FromDays(v)); }

    // Local <-> universal with the current local offset (Unspecified counts as the other kind).
    DateTime ToUniversalTime() const;
    DateTime ToLocalTime() const;

    friend TimeSpan operator-(DateTime a, DateTime b);
    friend DateTime operator-(DateTime a, TimeSpan b) { return a.Add(-b); }
    friend DateTime operator+(DateTime a, TimeSpan b) { return a.Add(b); }
    friend bool operator==(DateTime a, DateTime b) { return a.ticks_ == b.ticks_; }
    friend auto operator<=>(DateTime a, DateTime b) { return a.ticks_ <=> b.ticks_; }

    // ---- test clock
    // Makes the wall clock read this instant (converted to universal time) until released.
    static void SetUtcNowForTests(DateTime utc);
    static void AdvanceForTests(double seconds);
    static void UseSystemClock();
    static bool isClockSet();
    // Local time offset from universal time; tests may fix it (nullopt: the system's).
    static void SetLocalOffsetForTests(std::optional<TimeSpan> offset);
    static TimeSpan LocalOffset(DateTime utc);

private:
    std::int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};

}  // namespace engine
