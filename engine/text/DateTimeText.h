#pragma once
// Dates and times as text in a culture, both ways, on a plain calendar value.
//
// The general form is the culture's short date and long time: "MM/dd/yyyy HH:mm:ss" in the
// invariant culture, "dd.MM.yyyy HH:mm:ss" in de-DE. Patterns use yyyy yy MM M dd d HH H mm
// m ss s, f..fffffff (fractions of the second), '/' for the culture's date separator, ':'
// for its time separator, '...' or "..." and \c for literal text; other characters (such as
// the "T" of "yyyy-MM-ddTHH:mm:ss") stand for themselves. An unsupported field (such as
// "MMM", "hh" or "tt") is a programmer error and throws std::invalid_argument. Parsing outside text never throws: it returns an error.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "engine/text/Culture.h"
#include "engine/loop/DateTime.h"

namespace engine {

// A calendar date and wall-clock time with no time zone attached.
struct DateTimeFields {
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::int32_t ticks = 0;  // 100-nanosecond units within the second, 0..9999999

    friend bool operator==(const DateTimeFields&, const DateTimeFields&) = default;
};

// The calendar fields of a date-time value, and back (the kind is the caller's to say).
DateTimeFields ToFields(const DateTime& value);
DateTime ToDateTime(const DateTimeFields& value, DateTimeKind kind = DateTimeKind::Unspecified);

int DaysInMonth(int year, int month);
// Fields within their ranges (years 1..9999, real days of the month).
bool IsValid(const DateTimeFields& value);

// The general form of the culture.
std::string FormatDateTime(const DateTimeFields& value, const Culture& culture = Culture::Current());
std::string FormatDateTime(const DateTimeFields& value, std::string_view pattern,
                           const Culture& culture = Culture::Current());

// The general form of the culture, or its short date alone (midnight). One- or two-digit
// days, months and time fields are accepted; white space around is ignored.
Result<DateTimeFields> ParseDateTime(std::string_view text, const Culture& culture = Culture::Current());
// Exactly the pattern: two-letter fields take two digits, one-letter fields one or two.
Result<DateTimeFields> ParseDateTimeExact(std::string_view text, std::string_view pattern,
                                          const Culture& culture = Culture::Current());

}  // namespace engine
