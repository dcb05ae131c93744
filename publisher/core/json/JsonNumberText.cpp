/*
 * Formats floating-point values as culture-independent text. Both public functions settle
 * non-finite values and zero first, then have std::to_chars produce the shortest round-trip digits
 * in scientific form. A shared helper rearranges those digits without rounding, so the text still
 * reads back to the same value. The two differ in the exponent at which fixed notation ends.
 */
#include "publisher/core/json/JsonNumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace Mirelo {

namespace {

// Rewrites the shortest scientific form of a finite number ("1.25e+03") the way the invariant
// general format shows it: fixed notation for exponents in [-5, fixedLimit), else "1.25E+03".
std::string GeneralFromScientific(const char* text, int fixedLimit) {
    std::string_view s(text);
    bool negative = false;
    if (!s.empty() && s[0] == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    const std::size_t e = s.find('e');
    std::string_view mantissa = s.substr(0, e);
    // atoi accepts the sign and leading zeros, so "+03" gives 3 and "-07" gives -7.
    const int exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits.push_back(c);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    if (exponent >= fixedLimit || exponent < -5) {
        out += digits[0];
        if (digits.size() > 1) out.append(".").append(digits, 1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += exp;
        return out;
    }
    // The point moves left by padding zeros: 1.5e-03 has digits "15" and gets two zeros, giving
    // "0.0015".
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    // An exponent of 3 means four integer digits, so "125" is padded to "1250"; with exponent 1 it
    // splits into "12.5".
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
    // NaN must be tested first, since it compares false with zero and would come out as
    // "Infinity".
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-Infinity" : "Infinity";
}

}  // namespace

std::string InvariantDoubleText(double value) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    char buffer[64];
    // One byte is held back for the terminator, which to_chars does not write but the helper's
    // string_view needs.
    auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::scientific);
    *result.ptr = '\0';
    // With limit 15, 1e14 is written out in full while 1e15 becomes "1E+15".
    return GeneralFromScientific(buffer, 15);
}

std::string InvariantFloatText(float value) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    char buffer[64];
    // The value stays a float here: 0.1f gives "0.1", whereas widening it to double would expose
    // extra digits.
    auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::scientific);
    *result.ptr = '\0';
    return GeneralFromScientific(buffer, 7);
}

}  // namespace Mirelo
