#pragma once
// CompositeFormat: "{0} of {1}"-style formatting for the publisher's log lines and messages.
// Placeholders are {index[,alignment][:format]}; "{{" and "}}" stand for single braces. The
// format texts understood for numbers are F<n> (fixed), N<n> (fixed with group separators),
// D<n> (zero-padded integer) and X/x (hexadecimal); any other format text leaves the value's
// plain text. Values are formatted in the invariant culture: these lines are read by people
// and tools alike, never shown to players.

#include <concepts>
#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "engine/core/Result.h"

namespace Mirelo {

// One argument of a composite format, converted to one of the kinds the formatter knows.
class FormatArg {
public:
    using Value = std::variant<std::int64_t, std::uint64_t, double, std::string>;

    template <class T>
    FormatArg(const T& value) : value_(Convert(value)) {}  // NOLINT: converting on purpose

    const Value& Get() const { return value_; }

private:
    template <class T>
    static Value Convert(const T& value) {
        if constexpr (std::is_same_v<T, bool>) {
            return std::string(value ? "True" : "False");
        } else if constexpr (std::is_same_v<T, char>) {
            return std::string(1, value);
        } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
            return static_cast<std::int64_t>(value);
        } else if constexpr (std::is_integral_v<T>) {
            return static_cast<std::uint64_t>(value);
        } else if constexpr (std::is_floating_point_v<T>) {
            return static_cast<double>(value);
        } else if constexpr (std::is_enum_v<T>) {
            return static_cast<std::int64_t>(value);
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            return std::string(std::string_view(value));
        } else if constexpr (requires { value.ToString(); }) {
            return std::string(value.ToString());
        } else {
            std::ostringstream out;
            out << value;
            return out.str();
        }
    }

    Value value_;
};

// The text of one argument as a placeholder without format text writes it.
std::string FormatArgText(const FormatArg& arg);

// Formats or tells what is wrong with the format text.
engine::Result<std::string> CompositeFormat(std::string_view format, std::span<const FormatArg> args);

template <class... Args>
engine::Result<std::string> CompositeFormatOf(std::string_view format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    return CompositeFormat(format, std::span<const FormatArg>(list, sizeof...(Args)));
}

// The invariant text of a double as the shortest form that reads back to the same value,
// switching to exponent notation for very large and very small magnitudes ("1E+20", "1E-05").
std::string InvariantDoubleText(double value);
std::string InvariantFloatText(float value);

}  // namespace Mirelo
