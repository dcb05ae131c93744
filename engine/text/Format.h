#pragma once
// Format: composite formatting with indexed placeholders.
//
//   Format("{0} of {1}", 3, 10)          -> "3 of 10"
//   Format("{0,6:n0}|{1,-4}|", 1234, "a") -> " 1,234|a   |"
//   Format("{{literal}}")                -> "{literal}"
//
// A placeholder is {index[,alignment][:format]}: the alignment pads with spaces to that many
// characters (right-aligned when positive, left when negative); the format goes to the
// culture's number formatting for numbers (see NumberText.h) and to ToString(format) for
// types that have one. Arguments: integers, floating point, bool ("True"/"False"), text
// (std::string, std::string_view, const char*, char), and any type with a ToString()
// member. A malformed format (unbalanced braces, an index past the arguments) is a
// programmer error and throws std::invalid_argument; TryFormat returns it as a value for
// format texts that come from outside.

#include <array>
#include <concepts>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/Result.h"
#include "engine/text/Culture.h"
#include "engine/text/NumberText.h"

namespace engine {

// One argument of a composite format, viewed without copying it.
class FormatArg {
public:
    enum class Kind { Number, Bool, Text, Object };

    template <class T>
    static FormatArg From(const T& value) {
        FormatArg arg;
        using U = std::decay_t<T>;
        if constexpr (std::is_same_v<U, bool>) {
            arg.kind_ = Kind::Bool;
            arg.boolean_ = value;
        } else if constexpr (std::is_same_v<U, char>) {
            arg.kind_ = Kind::Text;
            arg.text_ = std::string_view(&value, 1);
        } else if constexpr (std::is_arithmetic_v<U>) {
            arg.kind_ = Kind::Number;
            if constexpr (std::is_same_v<U, long double>) {
                arg.number_ = NumberValue::Of(static_cast<double>(value));
            } else {
                arg.number_ = NumberValue::Of(value);
            }
        } else if constexpr (std::is_enum_v<U>) {
            arg.kind_ = Kind::Number;
            arg.number_ = NumberValue::Of(static_cast<std::underlying_type_t<U>>(value));
        } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
            arg.kind_ = Kind::Text;
            if constexpr (std::is_pointer_v<std::remove_cvref_t<T>>) {
                arg.text_ = value ? std::string_view(value) : std::string_view();
            } else {
                arg.text_ = std::string_view(value);
            }
        } else if constexpr (requires(const U& v, std::string_view f) {
                                 { v.ToString(f) } -> std::convertible_to<std::string>;
                             }) {
            arg.kind_ = Kind::Object;
            arg.object_ = &value;
            arg.write_ = [](const void* p, std::string_view format, std::string& out) {
                out.append(static_cast<const U*>(p)->ToString(format));
            };
        } else if constexpr (requires(const U& v) {
                                 { v.ToString() } -> std::convertible_to<std::string>;
                             }) {
            arg.kind_ = Kind::Object;
            arg.object_ = &value;
            arg.write_ = [](const void* p, std::string_view, std::string& out) {
                out.append(static_cast<const U*>(p)->ToString());
            };
        } else {
            static_assert(sizeof(U) == 0, "Format: this argument type has no text form (add a ToString())");
        }
        return arg;
    }

    // Appends the argument written with `format` ("" for its plain form).
    void Append(std::string& out, std::string_view format, const Culture& culture) const;

private:
    Kind kind_ = Kind::Text;
    bool boolean_ = false;
    NumberValue number_;
    std::string_view text_;
    const void* object_ = nullptr;
    void (*write_)(const void*, std::string_view, std::string&) = nullptr;
};

// The composite formatter behind Format; throws std::invalid_argument on a malformed format.
void AppendFormat(std::string& out, const Culture& culture, std::string_view format, std::span<const FormatArg> args);

template <class... Args>
std::string Format(const Culture& culture, std::string_view format, const Args&... args) {
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg::From(args)...};
    std::string out;
    out.reserve(format.size() + 8 * sizeof...(Args));
    AppendFormat(out, culture, format, std::span<const FormatArg>(list.data(), list.size()));
    return out;
}

template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
    return Format(Culture::Current(), format, args...);
}

// As Format, with a malformed format returned as an error (for format texts from outside).
template <class... Args>
Result<std::string> TryFormat(std::string_view format, const Args&... args) {
    try {
        return Format(Culture::Current(), format, args...);
    } catch (const std::invalid_argument& e) {
        return Result<std::string>::Fail(e.what());
    }
}

}  // namespace engine
