#pragma once
// The text of single JSON values and its way back: numbers in the invariant culture, booleans,
// characters as code units, and the conversions the deserializer applies to a property's text.

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "publisher/core/json/JsonNumberText.h"

namespace Mirelo::JsonValueText {

// Leading and trailing white space, which the number parsers allow.
inline std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

template <std::integral T>
bool ParseInteger(std::string_view text, T& out) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

template <std::floating_point T>
bool ParseFloating(std::string_view text, T& out) {
    text = Trim(text);
    if (text == "NaN") {
        out = std::numeric_limits<T>::quiet_NaN();
        return true;
    }
    if (text == "Infinity" || text == "+Infinity") {
        out = std::numeric_limits<T>::infinity();
        return true;
    }
    if (text == "-Infinity") {
        out = -std::numeric_limits<T>::infinity();
        return true;
    }
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

inline bool ParseBoolean(std::string_view text, bool& out) {
    text = Trim(text);
    auto equalsIgnoreCase = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            char c = a[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != b[i]) return false;
        }
        return true;
    };
    if (equalsIgnoreCase(text, "true")) {
        out = true;
        return true;
    }
    if (equalsIgnoreCase(text, "false")) {
        out = false;
        return true;
    }
    return false;
}

// The text of a number as the writer puts it.
template <class T>
std::string NumberText(T value) {
    if constexpr (std::is_same_v<T, float>) {
        return InvariantFloatText(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return InvariantDoubleText(static_cast<double>(value));
    } else {
        char buffer[32];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    }
}

// A character from its one-character text, or else from its code as an integer.
template <class C>
bool ParseCharacter(std::string_view text, C& out) {
    constexpr std::uint32_t kMax = std::numeric_limits<std::make_unsigned_t<C>>::max();
    if (text.size() == 1) {
        out = static_cast<C>(static_cast<unsigned char>(text[0]));
        return true;
    }
    if constexpr (sizeof(C) >= 2) {
        // One code point of the basic plane spelled in UTF-8 is one character too.
        const auto b0 = static_cast<unsigned char>(text.empty() ? 0 : text[0]);
        if (text.size() == 2 && (b0 & 0xE0) == 0xC0) {
            out = static_cast<C>(((b0 & 0x1F) << 6) | (static_cast<unsigned char>(text[1]) & 0x3F));
            return true;
        }
        if (text.size() == 3 && (b0 & 0xF0) == 0xE0) {
            out = static_cast<C>(((b0 & 0x0F) << 12) | ((static_cast<unsigned char>(text[1]) & 0x3F) << 6) |
                                 (static_cast<unsigned char>(text[2]) & 0x3F));
            return true;
        }
    }
    std::int64_t code = 0;
    if (!ParseInteger(text, code) || code < 0 || static_cast<std::uint64_t>(code) > kMax) return false;
    out = static_cast<C>(code);
    return true;
}

}  // namespace Mirelo::JsonValueText
