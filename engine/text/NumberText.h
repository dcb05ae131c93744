#pragma once
// Numbers as text in a culture, both ways.
//
// Formats:
//   ""/"G"/"Gn"  general: n significant digits (default 15 for double, 7 for float, every
//                digit for integers); fixed-point when -5 < exponent < n, otherwise a
//                mantissa, "E", a sign and at least two exponent digits (1E+15, 1.5E-05)
//   "R"          round-trip: the shortest digits that read back as the same value
//   "Fn" "Nn"    fixed-point with n decimals (default 2); "N" adds group separators
//   "Pn"         percentage (value x 100) with n decimals (default 2), culture's pattern
//   "Dn"         integers only: at least n digits ("D2" of 5 is "05")
//   "En"         scientific with n decimals (default 6), three exponent digits
//   "Xn"         integers only: hexadecimal (two's complement for negative values)
//   otherwise    a custom pattern: "0" a digit, "#" a digit when significant, "." the
//                decimal separator, "," between digits groups them and before the point
//                divides by 1000, "%" a percentage, '...' "..." and \c literal text.
// Rounding goes half away from zero on the exact value of the number. A zero result has no
// sign. A malformed format is a programmer error and throws std::invalid_argument.
//
// Parsing is strict: the whole text (less surrounding white space) must be one number.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/Result.h"
#include "engine/text/Culture.h"

namespace engine {

// A number of any kind, as the formatter sees it.
struct NumberValue {
    enum class Kind { Signed, Unsigned, Double, Float };
    Kind kind = Kind::Signed;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
    int bits = 64;  // width of an integer type, for "X" of negative values

    template <std::integral T>
    static NumberValue Of(T value) {
        NumberValue n;
        if constexpr (std::is_signed_v<T>) {
            n.kind = Kind::Signed;
            n.i = value;
        } else {
            n.kind = Kind::Unsigned;
            n.u = value;
        }
        n.bits = static_cast<int>(sizeof(T) * 8);
        return n;
    }
    static NumberValue Of(double value) {
        NumberValue n;
        n.kind = Kind::Double;
        n.d = value;
        return n;
    }
    static NumberValue Of(float value) {
        NumberValue n;
        n.kind = Kind::Float;
        n.d = value;
        return n;
    }
};

// Appends `value` written with `format` (see above) to `out`.
void AppendNumber(std::string& out, const NumberValue& value, std::string_view format, const Culture& culture);

inline std::string ToString(const NumberValue& value, std::string_view format,
                            const Culture& culture = Culture::Current()) {
    std::string out;
    AppendNumber(out, value, format, culture);
    return out;
}

template <class T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
std::string ToString(T value, std::string_view format, const Culture& culture = Culture::Current()) {
    if constexpr (std::is_same_v<T, long double>) {
        return ToString(NumberValue::Of(static_cast<double>(value)), format, culture);
    } else {
        return ToString(NumberValue::Of(value), format, culture);
    }
}

// The general form: 15 significant digits for double, 7 for float, all digits for integers.
template <class T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
std::string ToString(T value, const Culture& culture = Culture::Current()) {
    return ToString(value, std::string_view(), culture);
}

inline std::string ToString(bool value) { return BoolText(value); }

Result<double> ParseDouble(std::string_view text, const Culture& culture = Culture::Current());
Result<float> ParseFloat(std::string_view text, const Culture& culture = Culture::Current());
// Integers: optional sign and digits only; out of range is an error.
Result<int> ParseInt(std::string_view text, const Culture& culture = Culture::Current());
Result<std::int64_t> ParseInt64(std::string_view text, const Culture& culture = Culture::Current());
// "True" or "False" in any letter case, white space around allowed.
Result<bool> ParseBool(std::string_view text);

}  // namespace engine
