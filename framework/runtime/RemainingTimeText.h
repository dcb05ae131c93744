#pragma once
// Remaining-time texts shared by the timer runners: a time span shown as its minutes part and
// its seconds part ("1:15"), without whole hours, for countdown widgets.

#include <cmath>
#include <cstdint>
#include <string>

namespace Tavik::Core {

// `seconds` rounded to the millisecond, shown as "{minutes}:{seconds, two digits}" from the
// span's minutes and seconds parts: 75.4 gives "1:15", 9 gives "0:09", 3725 gives "2:05". A
// negative span (a timer already due) shows "0:00": its parts would print with minus signs
// in the middle of the text.
inline std::string MinutesSecondsText(double seconds) {
    if (!(seconds > 0.0)) return "0:00";
    const std::int64_t ms = std::llround(std::fmin(seconds, 1e15) * 1000.0);
    const std::int64_t minutePart = ms / 60000 % 60;
    const std::int64_t secondPart = ms / 1000 % 60;
    return std::to_string(minutePart) + (secondPart < 10 ? ":0" : ":") + std::to_string(secondPart);
}

}  // namespace Tavik::Core
