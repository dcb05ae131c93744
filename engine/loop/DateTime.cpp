/*
 * Does date and time arithmetic on 100-nanosecond ticks counted from 0001-01-01, clamping or
 * saturating where a result would leave its range. Two helpers convert between calendar dates and
 * day counts: the constructor uses one, and Year, Month and Day use the other. UtcNow and
 * LocalOffset look first at a shared, mutex-guarded test clock and turn to the system only when it
 * is not set, and Now follows both.
 */
#include "engine/loop/DateTime.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>

namespace engine {

namespace {

constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000LL;  // 1970-01-01 in ticks

// Casting a double that does not fit in 64 bits is undefined, so the limits are checked first;
// 9.2e18 lies just below the largest value, about 9.22e18. NaN becomes 0.
std::int64_t Saturate(double ticks) {
    if (std::isnan(ticks)) return 0;
    if (ticks >= 9.2e18) return INT64_MAX;
    if (ticks <= -9.2e18) return INT64_MIN;
    return static_cast<std::int64_t>(ticks);
}

std::int64_t ClampTicks(std::int64_t t) { return t < 0 ? 0 : (t > DateTime::MaxTicks ? DateTime::MaxTicks : t); }

std::int64_t AddSaturating(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    // A sum overflows only when both operands have the same sign, so the sign of b tells which end
    // was passed.
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

// Days since 0001-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(int y, int m, int d) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    // Rounds down for negative years too. An era is 400 years, or 146097 days, after which the
    // calendar repeats.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // (153 * n + 2) / 5 gives the days before month n, with March as 0: 31 for April (n = 1), 61
    // for May (n = 2).
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The count so far starts at 1 March of year 0, and the constants move it. For 0001-01-01, doe
    // is 306 and 306 - 719468 + 719162 is 0.
    return era * 146097 + doe - 719468 + 719162;  // 719162 days from 0001-01-01 to 1970-01-01
}

void CivilFromDays(std::int64_t days, int& y, int& m, int& d) {
    std::int64_t z = days - 719162 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days so that dividing by 365 cannot run over into the next year. On an
    // era's last day, 146096, this is (146096 - 100 + 4 - 1) / 365 = 399.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Undoes the month formula: day 31 gives (155 + 2) / 153 = 1, which is April, and the next
    // line makes it the 1st.
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the following calendar year, so m must be set before this
    // line.
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

struct TestClock {
    std::mutex mutex;
    bool set = false;
    std::int64_t utcTicks = 0;
    bool offsetSet = false;
    std::int64_t offsetTicks = 0;
};

TestClock& Clock() {
    static TestClock clock;
    return clock;
}

std::int64_t SystemUtcTicks() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return kUnixEpochTicks + std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
}

}  // namespace

TimeSpan TimeSpan::FromMilliseconds(double v) { return {Saturate(v * TicksPerMillisecond)}; }
TimeSpan TimeSpan::FromSeconds(double v) { return {Saturate(v * TicksPerSecond)}; }
TimeSpan operator+(TimeSpan a, TimeSpan b) { return {AddSaturating(a.ticks, b.ticks)}; }
TimeSpan operator-(TimeSpan a, TimeSpan b) { return a + (-b); }

DateTime::DateTime(std::int64_t ticks, DateTimeKind kind) : ticks_(ClampTicks(ticks)), kind_(kind) {}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond, DateTimeKind kind)
    : kind_(kind) {
    auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
    year = clamp(year, 1, 9999);
    month = clamp(month, 1, 12);
    // Must follow the clamping of year and month, which decide the limit: 31 February 2023 becomes
    // the 28th. Values out of range are pulled in, not carried into the next field.
    day = clamp(day, 1, DaysInMonth(year, month));
    hour = clamp(hour, 0, 23);
    minute = clamp(minute, 0, 59);
    second = clamp(second, 0, 59);
    millisecond = clamp(millisecond, 0, 999);
    ticks_ = DaysFromCivil(year, month, day) * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour +
             minute * TimeSpan::TicksPerMinute + second * TimeSpan::TicksPerSecond +
             millisecond * TimeSpan::TicksPerMillisecond;
}

bool DateTime::IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DateTime::DaysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Keeps the table index in range for a month that does not exist.
    if (month < 1 || month > 12) return 30;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

int DateTime::Year() const {
    int y, m, d;
    // Ticks are never negative, because the constructors clamp their input, so this division
    // rounds down to a whole day.
    CivilFromDays(ticks_ / TimeSpan::TicksPerDay, y, m, d);
    return y;
}

int DateTime::Month() const {
    int y, m, d;
    CivilFromDays(ticks_ / TimeSpan::TicksPerDay, y, m, d);
    return m;
}

int DateTime::Day() const {
    int y, m, d;
    CivilFromDays(ticks_ / TimeSpan::TicksPerDay, y, m, d);
    return d;
}

int DateTime::DayOfYear() const {
    int y = Year();
    return static_cast<int>(ticks_ / TimeSpan::TicksPerDay - DaysFromCivil(y, 1, 1)) + 1;
}

double DateTime::ToUnixSeconds() const {
    return static_cast<double>(ticks_ - kUnixEpochTicks) / TimeSpan::TicksPerSecond;
}

DateTime DateTime::FromUnixSeconds(double seconds) {
    // NaN seconds give the Unix epoch, and infinities end at the lowest or highest date.
    return DateTime(ClampTicks(AddSaturating(kUnixEpochTicks, Saturate(seconds * TimeSpan::TicksPerSecond))),
                    DateTimeKind::Utc);
}

DateTime DateTime::Add(TimeSpan span) const { return DateTime(ClampTicks(AddSaturating(ticks_, span.ticks)), kind_); }

// Neither operand is negative, so the difference cannot overflow. Kinds are ignored: a local time
// minus a UTC time compares the raw ticks.
TimeSpan operator-(DateTime a, DateTime b) { return {a.ticks_ - b.ticks_}; }

TimeSpan DateTime::LocalOffset(DateTime utc) {
    {
        TestClock& c = Clock();
        std::lock_guard lock(c.mutex);
        if (c.offsetSet) return {c.offsetTicks};
    }
    double unix = utc.ToUnixSeconds();
    // Beyond these bounds, roughly the years 68 to 9892, the offset is zero and the system is not
    // asked.
    if (!(unix > -6e10 && unix < 2.5e11)) return {};
    std::time_t t = static_cast<std::time_t>(unix);
    std::tm local{};
    if (!localtime_r(&t, &local)) return {};
    // tm_gmtoff is in seconds, positive east of Greenwich, and includes daylight saving time.
    return TimeSpan::FromSeconds(static_cast<double>(local.tm_gmtoff));
}

DateTime DateTime::ToUniversalTime() const {
    if (kind_ == DateTimeKind::Utc) return *this;
    // LocalOffset wants a UTC moment, which is not known yet, so the local ticks stand in for it.
    // At two hours ahead, 12:00 becomes 10:00. Any kind other than Utc is taken as local here.
    DateTime approx(ticks_, DateTimeKind::Utc);
    return DateTime(ClampTicks(AddSaturating(ticks_, -LocalOffset(approx).ticks)), DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const {
    if (kind_ == DateTimeKind::Local) return *this;
    // Any kind other than Local is taken as UTC.
    return DateTime(ClampTicks(AddSaturating(ticks_, LocalOffset(*this).ticks)), DateTimeKind::Local);
}

DateTime DateTime::UtcNow() {
    TestClock& c = Clock();
    {
        std::lock_guard lock(c.mutex);
        if (c.set) return DateTime(c.utcTicks, DateTimeKind::Utc);
    }
    return DateTime(SystemUtcTicks(), DateTimeKind::Utc);
}

DateTime DateTime::Now() { return UtcNow().ToLocalTime(); }

void DateTime::SetUtcNowForTests(DateTime utc) {
    // Converted before locking: ToUniversalTime can reach LocalOffset, which takes the same
    // non-recursive mutex and would deadlock.
    DateTime u = utc.ToUniversalTime();
    TestClock& c = Clock();
    std::lock_guard lock(c.mutex);
    c.set = true;
    c.utcTicks = u.Ticks();
}

void DateTime::AdvanceForTests(double seconds) {
    TestClock& c = Clock();
    std::lock_guard lock(c.mutex);
    // Does nothing while the system clock is in use. Negative seconds move the set clock back, no
    // further than tick 0.
    if (c.set) c.utcTicks = ClampTicks(AddSaturating(c.utcTicks, Saturate(seconds * TimeSpan::TicksPerSecond)));
}

void DateTime::UseSystemClock() {
    TestClock& c = Clock();
    std::lock_guard lock(c.mutex);
    // A local offset set for tests stays in force; only SetLocalOffsetForTests removes it.
    c.set = false;
}

bool DateTime::isClockSet() {
    TestClock& c = Clock();
    std::lock_guard lock(c.mutex);
    return c.set;
}

void DateTime::SetLocalOffsetForTests(std::optional<TimeSpan> offset) {
    TestClock& c = Clock();
    std::lock_guard lock(c.mutex);
    // An empty optional returns LocalOffset to the system's time zone, while a zero offset pins
    // local time to UTC.
    c.offsetSet = offset.has_value();
    c.offsetTicks = offset ? offset->ticks : 0;
}

}  // namespace engine
