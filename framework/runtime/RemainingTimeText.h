#pragma once
// Remaining-time texts shared by the timer runners: a time span shown as its minutes part and
// its seconds part ("1:15"), without whole hours, for countdown widgets, and whole seconds.

#include <cmath>
#include <cstdint>
#include <string>

namespace Tavik::Core {

// `seconds` rounded to the millisecond, shown as "{minutes}:{seconds, two digits}" from the
// span's minutes and seconds parts: 75.4 gives "1:15", 9 gives "0:09", 3725 gives "2:05". A
// negative span (a timer already due) has negative parts, each shown with its own sign as a
// time span's parts print: -75 gives "-1:-15", -9 gives "0:-09". Not a number shows "0:00".
inline std::string MinutesSecondsText(double seconds) {
    if (std::isnan(seconds)) return "0:00";
    const std::int64_t ms = std::llround(std::fmax(std::fmin(seconds, 1e15), -1e15) * 1000.0);
    // Integer division truncates towards zero, so both parts carry the sign of the span.
    const std::int64_t minutePart = ms / 60000 % 60;
    const std::int64_t secondPart = ms / 1000 % 60;
    auto digits = [](std::int64_t value, std::size_t width) {
        std::string text = std::to_string(value < 0 ? -value : value);
        if (text.size() < width) text.insert(0, width - text.size(), '0');
        return value < 0 ? "-" + text : text;
    };
    return digits(minutePart, 1) + ":" + digits(secondPart, 2);
}

// The whole seconds of `seconds` rounded up ("5" for 4.2, "-4" for -4.2); "0" for not a number.
inline std::string WholeSecondsUpText(double seconds) {
    if (std::isnan(seconds)) return "0";
    return std::to_string(static_cast<long long>(std::ceil(std::fmax(std::fmin(seconds, 1e15), -1e15))));
}

}  // namespace Tavik::Core
