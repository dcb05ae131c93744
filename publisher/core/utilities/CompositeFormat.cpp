/*
 * Expands numbered items such as {0}, {1,8} or {2:F1} in a text, writing numbers in a fixed,
 * culture-independent style. CompositeFormat copies literal text and, for each item, first tries
 * ApplyNumberFormat and falls back to FormatArgText when that declines, then pads the result to
 * the requested width. Plain floating-point text starts as the shortest scientific digits, which
 * GeneralFromScientific lays out again. A malformed item or an index out of range gives a failed
 * Result, while an unsupported number format quietly yields the plain text.
 */
#include "publisher/core/utilities/CompositeFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Mirelo {

namespace {

constexpr const char* kBadFormat = "Input string was not in a correct format.";

// Rewrites the shortest scientific form of a finite number ("1.25e+03") the way the invariant
// general format shows it: fixed notation for exponents in [-5, fixedLimit), else "1.25E+03".
std::string GeneralFromScientific(const char* text, int fixedLimit) {
    std::string_view s(text);
    bool negative = false;
    if (!s.empty() && s[0] == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    // The input must contain an 'e', which the scientific form of to_chars guarantees. For
    // "1.25e+03" the mantissa is "1.25", the exponent 3 and the collected digits "125".
    const std::size_t e = s.find('e');
    std::string_view mantissa = s.substr(0, e);
    const int exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits.push_back(c);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    // The lower edge is inclusive: 1e-05 is written as 0.00001, while 1e-06 becomes "1E-06". The
    // exponent has at least two digits.
    if (exponent >= fixedLimit || exponent < -5) {
        out += digits[0];
        if (digits.size() > 1) out.append(".").append(digits, 1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += exp;
        return out;
    }
    // The first digit stands at decimal place -exponent, so one zero fewer goes before it:
    // 1.25e-03 gives "0." then "00" then "125", that is 0.00125.
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    // An exponent of n means n + 1 digits before the point. With 1.25e+03 that is four, so "125"
    // is filled up to "1250"; with 1.2345e+02 it is three, giving "123.45".
    const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
        out += digits;
        out.append(intDigits - digits.size(), '0');
    } else {
        out.append(digits, 0, intDigits).append(".").append(digits, intDigits);
    }
    return out;
}

template <class F>
std::string NonFiniteText(F value) {
    // NaN must be tested first, because it compares false with zero and would otherwise be shown
    // as "Infinity".
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-Infinity" : "Infinity";
}

std::string GroupThousands(const std::string& fixed) {
    std::size_t start = fixed[0] == '-' ? 1 : 0;
    std::size_t dot = fixed.find('.');
    if (dot == std::string::npos) dot = fixed.size();
    std::string out = fixed.substr(0, start);
    for (std::size_t i = start; i < dot; ++i) {
        out += fixed[i];
        // A comma follows a digit when a whole number of threes remains before the point. In
        // "-1234567.50" six digits remain after the 1 and three after the 4, giving
        // "-1,234,567.50"; the sign and the decimals are copied unchanged.
        const std::size_t left = dot - i - 1;
        if (left > 0 && left % 3 == 0) out += ',';
    }
    out += fixed.substr(dot);
    return out;
}

// Integers beyond 2^53 may be rounded here. The value must not be a string, which
// ApplyNumberFormat rules out before calling.
double AsDouble(const FormatArg::Value& v) {
    if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (auto* u = std::get_if<std::uint64_t>(&v)) return static_cast<double>(*u);
    return std::get<double>(v);
}

// Applies a format text to a number; false leaves the plain text.
bool ApplyNumberFormat(const FormatArg::Value& v, std::string_view formatText, std::string& out) {
    if (formatText.empty() || std::holds_alternative<std::string>(v)) return false;
    const char kind = formatText[0];
    // -1 stands for no precision given, so each kind below can choose its own default.
    int precision = -1;
    if (formatText.size() > 1) {
        auto [ptr, ec] = std::from_chars(formatText.data() + 1, formatText.data() + formatText.size(), precision);
        // The whole rest must be a number from 0 to 99, so "F2x" is declined and the value appears
        // in its plain form.
        if (ec != std::errc() || ptr != formatText.data() + formatText.size() || precision < 0 || precision > 99) return false;
    }
    // The longest fixed text fits: a sign, 309 integer digits, the point, 99 decimals and the
    // terminator make 411 characters.
    char buffer[512];
    switch (kind) {
        case 'F': case 'f': case 'N': case 'n': {
            const double d = AsDouble(v);
            // Declining lets FormatArgText write NaN or the infinities in words.
            if (!std::isfinite(d)) return false;
            std::snprintf(buffer, sizeof buffer, "%.*f", precision < 0 ? 2 : precision, d);
            out = (kind == 'N' || kind == 'n') ? GroupThousands(buffer) : std::string(buffer);
            return true;
        }
        case 'D': case 'd': {
            if (std::holds_alternative<double>(v)) return false;
            std::string digits;
            bool negative = false;
            if (auto* i = std::get_if<std::int64_t>(&v)) {
                negative = *i < 0;
                // Negating in unsigned arithmetic avoids overflow for the lowest 64-bit value,
                // whose magnitude 9223372036854775808 does not fit the signed type.
                const std::uint64_t magnitude =
                    negative ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(*i) : static_cast<std::uint64_t>(*i);
                digits = std::to_string(magnitude);
            } else {
                digits = std::to_string(std::get<std::uint64_t>(v));
            }
            // Zeros are added before the sign is, so the precision counts digits alone: -42 under
            // "D5" becomes "-00042".
            if (precision > 0 && digits.size() < static_cast<std::size_t>(precision))
                digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
            out = (negative ? "-" : "") + digits;
            return true;
        }
        case 'X': case 'x': {
            if (std::holds_alternative<double>(v)) return false;
            // A negative number shows its 64-bit two's complement pattern, so -1 under "X" gives
            // sixteen Fs. The precision is a minimum width.
            const std::uint64_t bits = std::holds_alternative<std::int64_t>(v)
                                           ? static_cast<std::uint64_t>(std::get<std::int64_t>(v))
                                           : std::get<std::uint64_t>(v);
            std::snprintf(buffer, sizeof buffer, kind == 'X' ? "%0*llX" : "%0*llx", precision < 0 ? 1 : precision,
                          static_cast<unsigned long long>(bits));
            out = buffer;
            return true;
        }
        default: return false;
    }
}

}  // namespace

std::string InvariantDoubleText(double value) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    // Negative zero equals zero, so the sign bit is what tells them apart.
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    char buffer[64];
    // Without a precision, to_chars gives the fewest digits that read back as the same value. It
    // writes no terminator, so one byte is held back for it.
    auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::scientific);
    *result.ptr = '\0';
    // The limit of 15 keeps 1e14 in fixed notation and turns 1e15 into "1E+15".
    return GeneralFromScientific(buffer, 15);
}

// Floats need their own conversion: 0.1f widened to double would show 0.10000000149011612 instead
// of 0.1. With the limit of 7, 1234567 stays fixed and 1e7 becomes "1E+07".
std::string InvariantFloatText(float value) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::scientific);
    *result.ptr = '\0';
    return GeneralFromScientific(buffer, 7);
}

std::string FormatArgText(const FormatArg& arg) {
    const auto& v = arg.Get();
    if (auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto* u = std::get_if<std::uint64_t>(&v)) return std::to_string(*u);
    if (auto* d = std::get_if<double>(&v)) return InvariantDoubleText(*d);
    return std::get<std::string>(v);
}

engine::Result<std::string> CompositeFormat(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        // Outside an item a closing brace must be doubled to stand for itself; a single one fails
        // the whole call and the text built so far is dropped.
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            return engine::Result<std::string>::Fail(kBadFormat);
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        // The item ends at the first closing brace, so a format text cannot contain one.
        const std::size_t close = format.find('}', i + 1);
        if (close == std::string_view::npos) return engine::Result<std::string>::Fail(kBadFormat);
        std::string_view item = format.substr(i + 1, close - i - 1);
        std::string_view formatText;
        // The colon is split off before the comma is sought, so a comma in the format text is not
        // taken for an alignment. "{0,8:F2}" gives the format "F2", then alignment 8 and index 0.
        if (const std::size_t colon = item.find(':'); colon != std::string_view::npos) {
            formatText = item.substr(colon + 1);
            item = item.substr(0, colon);
        }
        int alignment = 0;
        if (const std::size_t comma = item.find(','); comma != std::string_view::npos) {
            std::string_view alignText = item.substr(comma + 1);
            while (!alignText.empty() && alignText.front() == ' ') alignText.remove_prefix(1);
            auto [ptr, ec] = std::from_chars(alignText.data(), alignText.data() + alignText.size(), alignment);
            if (ec != std::errc() || ptr != alignText.data() + alignText.size() || std::abs(alignment) > 10000)
                return engine::Result<std::string>::Fail(kBadFormat);
            item = item.substr(0, comma);
        }
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        // The index is unsigned, so a minus sign is refused as malformed. Spaces after the index
        // were trimmed above, but a space before it fails.
        std::size_t index = 0;
        auto [ptr, ec] = std::from_chars(item.data(), item.data() + item.size(), index);
        if (item.empty() || ec != std::errc() || ptr != item.data() + item.size())
            return engine::Result<std::string>::Fail(kBadFormat);
        if (index >= args.size())
            return engine::Result<std::string>::Fail(
                "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
        std::string text;
        if (!ApplyNumberFormat(args[index].Get(), formatText, text)) text = FormatArgText(args[index]);
        const std::size_t width = static_cast<std::size_t>(std::abs(alignment));
        // A positive alignment pads on the left and a negative one on the right: "42" with 5 gets
        // three spaces in front, with -5 three behind. Longer text is kept whole, and the width
        // counts bytes.
        if (text.size() < width) {
            if (alignment > 0) out.append(width - text.size(), ' ');
            out += text;
            if (alignment < 0) out.append(width - text.size(), ' ');
        } else {
            out += text;
        }
        i = close + 1;
    }
    return out;
}

}  // namespace Mirelo
