/*
 * Converts calendar fields to text and back with one shared pattern walker. The walker splits a
 * pattern into fields and literal text and hands each part to a visitor: formatting appends to a
 * string, parsing consumes the front of the input. Both directions therefore accept the same
 * pattern language. A bad pattern throws from the walker, while text that does not match comes
 * back as a failed Result.
 */
#include "engine/text/DateTimeText.h"

#include <stdexcept>

namespace engine {

DateTimeFields ToFields(const DateTime& value) {
    DateTimeFields f;
    f.year = value.Year();
    f.month = value.Month();
    f.day = value.Day();
    f.hour = value.Hour();
    f.minute = value.Minute();
    f.second = value.Second();
    // The remainder keeps just the fraction of the second, which ToDateTime adds back after
    // building the whole seconds.
    f.ticks = static_cast<std::int32_t>(value.Ticks() % TimeSpan::TicksPerSecond);
    return f;
}

DateTime ToDateTime(const DateTimeFields& value, DateTimeKind kind) {
    return DateTime(value.year, value.month, value.day, value.hour, value.minute, value.second, 0, kind)
        .AddTicks(value.ticks);
}

namespace {

// One element of a pattern: a field (letter and run length) or literal text.
struct PatternPart {
    char letter = 0;  // 0 for literal text
    int count = 0;
    // Views the pattern or the culture's separator, so a visitor must not keep it after the walk.
    std::string_view literal;
};

template <class Visit>
void WalkPattern(std::string_view pattern, const Culture& culture, Visit&& visit) {
    // Quotes and backslashes are tested before separators and field letters, which is what lets a
    // quoted "d" or "/" stand for itself. Parts are visited as they are found, so an error late in
    // the pattern throws after earlier parts were already visited.
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'' || c == '"') {
            const auto close = pattern.find(c, i + 1);
            if (close == std::string_view::npos) {
                throw std::invalid_argument("date pattern \"" + std::string(pattern) + "\": an unclosed quote");
            }
            visit(PatternPart{0, 0, pattern.substr(i + 1, close - i - 1)});
            i = close + 1;
        } else if (c == '\\' && i + 1 < pattern.size()) {
            // A backslash that ends the pattern does not get here; it falls to the last branch and
            // is literal text.
            visit(PatternPart{0, 0, pattern.substr(i + 1, 1)});
            i += 2;
        } else if (c == '/') {
            visit(PatternPart{0, 0, culture.dateSeparator});
            ++i;
        } else if (c == ':') {
            visit(PatternPart{0, 0, culture.timeSeparator});
            ++i;
        } else if (std::string_view("yMdHmsfhtzKgF").find(c) != std::string_view::npos) {
            // A run of one letter is a single field: "yyyyMM" gives a year of count 4, then a
            // month of count 2. Letters in the set with no supported form, such as "h" or "t",
            // throw instead of passing as text.
            std::size_t end = i;
            while (end < pattern.size() && pattern[end] == c) ++end;
            const int count = static_cast<int>(end - i);
            const bool supported = (c == 'y' && (count == 2 || count == 4)) ||
                                   ((c == 'M' || c == 'd' || c == 'H' || c == 'm' || c == 's') && count <= 2) ||
                                   (c == 'f' && count <= 7);
            if (!supported) {
                throw std::invalid_argument("date pattern \"" + std::string(pattern) + "\": unsupported field \"" +
                                            std::string(pattern.substr(i, end - i)) + "\"");
            }
            visit(PatternPart{c, count, {}});
            i = end;
        } else {
            visit(PatternPart{0, 0, pattern.substr(i, 1)});
            ++i;
        }
    }
}

// The width is a minimum: 7 at width 2 gives "07", but a longer number is never cut.
void AppendPadded(std::string& out, long value, int width) {
    const std::string digits = std::to_string(value);
    for (int k = static_cast<int>(digits.size()); k < width; ++k) out.push_back('0');
    out.append(digits);
}

int FieldValue(const DateTimeFields& value, char letter) {
    switch (letter) {
        case 'y': return value.year;
        case 'M': return value.month;
        case 'd': return value.day;
        case 'H': return value.hour;
        case 'm': return value.minute;
        default: return value.second;
    }
}

// Must map letters as FieldValue does. Both treat an unlisted letter as seconds, so callers handle
// "f" before coming here.
int* FieldSlot(DateTimeFields& value, char letter) {
    switch (letter) {
        case 'y': return &value.year;
        case 'M': return &value.month;
        case 'd': return &value.day;
        case 'H': return &value.hour;
        case 'm': return &value.minute;
        default: return &value.second;
    }
}

Result<DateTimeFields> ParseWith(std::string_view original, std::string_view pattern, const Culture& culture,
                                 bool lenient) {
    auto fail = [&] {
        return Result<DateTimeFields>::Fail("not a date and time in the form \"" + std::string(pattern) +
                                            "\": \"" + std::string(original) + "\"");
    };
    std::string_view text = original;
    DateTimeFields value;
    bool ok = true;
    WalkPattern(pattern, culture, [&](const PatternPart& part) {
        // The visitor cannot stop the walk, so after a mismatch the remaining parts are skipped.
        // The walk still reaches the end of the pattern, and a bad pattern throws even when the
        // text has already failed.
        if (!ok) return;
        if (part.letter == 0) {
            // substr clamps to what is left, so text that ends early compares unequal instead of
            // reading past its end.
            if (text.substr(0, part.literal.size()) != part.literal) {
                ok = false;
                return;
            }
            text.remove_prefix(part.literal.size());
            return;
        }
        // How many digits the field takes: fixed widths, or one to two for short fields.
        int minDigits = part.count, maxDigits = part.count;
        // Years and fractions keep their exact width even when lenient. Other fields read
        // greedily: "Md" on "111" gives month 11, day 1.
        if (part.letter == 'y') {
            minDigits = maxDigits = part.count;
        } else if (part.letter != 'f' && (part.count == 1 || lenient)) {
            minDigits = 1;
            maxDigits = 2;
        }
        int digits = 0;
        long number = 0;
        while (digits < maxDigits && digits < static_cast<int>(text.size()) && text[static_cast<std::size_t>(digits)] >= '0' &&
               text[static_cast<std::size_t>(digits)] <= '9') {
            number = number * 10 + (text[static_cast<std::size_t>(digits)] - '0');
            ++digits;
        }
        if (digits < minDigits) {
            ok = false;
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(digits));
        if (part.letter == 'f') {
            // Scales the digits read to 100-nanosecond units: "250" under "fff" is multiplied by
            // ten four times, giving 2500000 ticks.
            for (int k = digits; k < 7; ++k) number *= 10;
            value.ticks = static_cast<std::int32_t>(number);
        } else if (part.letter == 'y' && part.count == 2) {
            // Two-digit years read as 1930..2029, the usual window.
            value.year = static_cast<int>(number < 30 ? 2000 + number : 1900 + number);
        } else {
            *FieldSlot(value, part.letter) = static_cast<int>(number);
        }
    });
    // Ranges are checked once all fields are in, because the day's limit depends on a month and
    // year that may come later: "29.02.2023" fails only here. Leftover text fails too. Fields
    // absent from the pattern keep their defaults, 1 January of year 1 at midnight.
    if (!ok || !text.empty() || !IsValid(value)) return fail();
    return value;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Returning 0 keeps the table index in range and leaves no day valid for such a month.
    if (month < 1 || month > 12) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool IsValid(const DateTimeFields& v) {
    return v.year >= 1 && v.year <= 9999 && v.month >= 1 && v.month <= 12 && v.day >= 1 &&
           v.day <= DaysInMonth(v.year, v.month) && v.hour >= 0 && v.hour <= 23 && v.minute >= 0 && v.minute <= 59 &&
           v.second >= 0 && v.second <= 59 && v.ticks >= 0 && v.ticks <= 9999999;
}

std::string FormatDateTime(const DateTimeFields& value, const Culture& culture) {
    return FormatDateTime(value, culture.GeneralDateTimePattern(), culture);
}

std::string FormatDateTime(const DateTimeFields& value, std::string_view pattern, const Culture& culture) {
    std::string out;
    WalkPattern(pattern, culture, [&](const PatternPart& part) {
        if (part.letter == 0) {
            out.append(part.literal);
        } else if (part.letter == 'f') {
            std::string fraction;
            // Padding to seven digits comes first so that leading zeros survive: 50000 ticks
            // become "0050000", and "fff" takes "005". Further digits are cut, not rounded.
            AppendPadded(fraction, value.ticks, 7);
            out.append(fraction, 0, static_cast<std::size_t>(part.count));
        } else if (part.letter == 'y' && part.count == 2) {
            // The century is lost: 1925 is written "25", which parses back as 2025.
            AppendPadded(out, value.year % 100, 2);
        } else {
            AppendPadded(out, FieldValue(value, part.letter), part.count);
        }
    });
    return out;
}

Result<DateTimeFields> ParseDateTime(std::string_view text, const Culture& culture) {
    const std::string_view trimmed = Trim(text);
    auto full = ParseWith(trimmed, culture.GeneralDateTimePattern(), culture, true);
    if (full) return full;
    // Reached for text such as "3/7/2024" in the invariant culture, where the general form fails
    // at the missing space. The time fields then stay at midnight.
    auto dateOnly = ParseWith(trimmed, culture.shortDatePattern, culture, true);
    if (dateOnly) return dateOnly;
    // When both forms fail, the error describes the general form.
    return full;
}

Result<DateTimeFields> ParseDateTimeExact(std::string_view text, std::string_view pattern, const Culture& culture) {
    // The text is not trimmed, so surrounding spaces fail unless the pattern has them too.
    return ParseWith(text, pattern, culture, false);
}

}  // namespace engine
