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

// Reduces a number written in any number style of the invariant culture to the plain form
// "[-]digits[.digits][e[sign]digits]": white space around it, a leading or trailing sign or
// parentheses for a negative number, the currency sign "\u00A4" before or after it, "," between
// the digits before the point, a "." point and an exponent. False for any other text.
inline bool NormalizeInvariantNumber(std::string_view text, std::string& plain) {
    constexpr std::string_view kCurrency = "\xC2\xA4";
    auto isWhite = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    bool negative = false, signed_ = false, parenthesis = false, currency = false;
    auto takeCurrency = [&] {
        if (currency || text.substr(i, kCurrency.size()) != kCurrency) return false;
        currency = true;
        i += kCurrency.size();
        // White space may follow the currency sign, as it may lead the whole text.
        while (i < text.size() && isWhite(text[i])) ++i;
        return true;
    };

    while (i < text.size() && isWhite(text[i])) ++i;
    for (bool more = true; more && i < text.size();) {
        const char c = text[i];
        if (!signed_ && (c == '+' || c == '-')) {
            signed_ = true;
            negative = c == '-';
            ++i;
        } else if (!signed_ && c == '(') {
            signed_ = parenthesis = negative = true;
            ++i;
        } else {
            more = takeCurrency();
        }
    }

    plain.clear();
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            plain += c;
            digits = true;
        } else if (c == ',' && digits && !point) {
            // a group separator
        } else if (c == '.' && !point) {
            if (!digits) plain += '0';
            plain += '.';
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return false;
    if (!plain.empty() && plain.back() == '.') plain.pop_back();
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) exponent += text[j++];
            plain += exponent;
            i = j;
        }
    }

    while (i < text.size() && isWhite(text[i])) ++i;
    for (bool more = true; more && i < text.size();) {
        const char c = text[i];
        if (!signed_ && (c == '+' || c == '-')) {
            signed_ = true;
            negative = c == '-';
            ++i;
        } else if (parenthesis && c == ')') {
            parenthesis = false;
            ++i;
        } else if (takeCurrency()) {
        } else if (isWhite(c)) {
            ++i;
        } else {
            more = false;
        }
    }
    if (parenthesis || i != text.size()) return false;
    if (negative) plain.insert(plain.begin(), '-');
    return true;
}

// Any number style of the invariant culture (see NormalizeInvariantNumber), and "NaN",
// "Infinity" and "-Infinity". A number past the type's range does not convert, as an integer
// past its range does not.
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
    std::string plain;
    if (!NormalizeInvariantNumber(text, plain)) return false;
    T value{};
    auto [ptr, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (ec != std::errc() || ptr != plain.data() + plain.size()) return false;
    out = value;
    return true;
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
