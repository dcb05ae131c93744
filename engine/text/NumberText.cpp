/*
 * Converts numbers to text and text to numbers using a culture's symbols. For output, AppendNumber
 * deals with NaN and infinity first, then lets IsStandard choose between a letter format and a
 * custom pattern; apart from hexadecimal, both turn the value into a Digits, shift and round it
 * there in decimal, and only then write sign and digits. For input, the number parsers trim the
 * text, read the sign in the culture's spelling and rewrite the rest in the plain form
 * std::from_chars takes. Bad formats throw std::invalid_argument, while bad input text comes back
 * as a failed Result.
 */
#include "engine/text/NumberText.h"

// Sections:
//   1. Exact decimal digits of a number, and rounding them
//   2. Standard formats (G R F N P D E X)
//   3. Custom patterns
//   4. Parsing

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace engine {

namespace {

// ---- 1. Exact decimal digits ------------------------------------------------------------

// value = 0.d1 d2 d3 ... x 10^pointPos, digits without leading or trailing zeros (empty: 0).
struct Digits {
    // Kept apart from the digits, so it can stay true after rounding has left nothing; code that
    // writes a sign therefore tests IsZero() as well.
    bool negative = false;
    std::string digits;
    // May be negative or larger than the digit count: 0.0012 is "12" with -2, and 1200 is "12"
    // with 4.
    int pointPos = 0;

    bool IsZero() const { return digits.empty(); }
    // The decimal exponent of the first digit (1234.5 has 3).
    int Exponent() const { return IsZero() ? 0 : pointPos - 1; }

    void Trim() {
        std::size_t lead = 0;
        while (lead < digits.size() && digits[lead] == '0') ++lead;
        digits.erase(0, lead);
        // Each leading zero dropped moves the point one place: "0012" with 2 becomes "12" with 0,
        // still 0.12. Trailing zeros carry no value, so removing them leaves the point alone.
        pointPos -= static_cast<int>(lead);
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        if (digits.empty()) pointPos = 0;
    }

    // Keeps the first `keep` digits, rounding half away from zero. Because the digits are
    // exact, "half" means exactly half.
    void RoundKeeping(int keep) {
        // Nothing to drop, so the digits stay as they are; missing places read as '0' later
        // through DigitAfterPoint.
        if (keep >= static_cast<int>(digits.size())) return;
        // The rounding place lies above the first digit's neighbour, so the value is below half a
        // unit: 0.004 to one decimal has keep = -2 + 1 = -1 and becomes zero.
        if (keep < 0) {
            digits.clear();
            pointPos = 0;
            return;
        }
        // One digit decides, since the digits are a magnitude and the sign is separate. With keep
        // = 0 this is the first digit, so 0.6 to no decimals rounds up.
        const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
        digits.resize(static_cast<std::size_t>(keep));
        if (up) {
            int i = keep - 1;
            // The carry runs left through nines: 1.999 to two decimals keeps "199", turns it into
            // "200", and Trim leaves "2" with the point after it.
            while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
                digits[static_cast<std::size_t>(i)] = '0';
                --i;
            }
            // Every kept digit was a nine, or none was kept, so a new leading 1 moves the point:
            // 999.6 to no decimals goes from "999" with 3 to "1000" with 4.
            if (i < 0) {
                digits.insert(digits.begin(), '1');
                ++pointPos;
            } else {
                ++digits[static_cast<std::size_t>(i)];
            }
        }
        Trim();
    }
    // pointPos counts the digits before the point, so adding the decimals gives the number of
    // digits to keep: 12.345 to two decimals keeps 2 + 2 = 4.
    void RoundToDecimals(int decimals) { RoundKeeping(pointPos + decimals); }

    // Digit at a position counted from the decimal point (0 = first after it, -1 = units).
    char DigitAfterPoint(int index) const {
        const int at = pointPos + index;
        // Places outside the stored digits are zeros, which restores the ones Trim removed and
        // those between the point and the first digit of a small value.
        if (at < 0 || at >= static_cast<int>(digits.size())) return '0';
        return digits[static_cast<std::size_t>(at)];
    }
    // The integer digits, without leading zeros ("" for values below one).
    std::string IntegerDigits() const {
        std::string out;
        // The loop runs over pointPos rather than the stored digits, so "12" with 4 gives "1200";
        // a zero or negative pointPos gives an empty string.
        for (int k = 0; k < pointPos; ++k) out.push_back(DigitAfterPoint(k - pointPos));
        return out;
    }
};

Digits FromUnsigned(std::uint64_t value, bool negative) {
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    Digits d;
    d.negative = negative;
    d.digits.assign(buffer, end);
    // For an integer the point stands after the last digit. This must be set before Trim, which
    // keeps it right while it strips zeros; for 0 it resets the point as well.
    d.pointPos = static_cast<int>(d.digits.size());
    d.Trim();
    return d;
}

Digits FromSigned(std::int64_t value) {
    // The magnitude of the most negative value only fits unsigned.
    const std::uint64_t magnitude =
        value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
    // Adding 1 before negating keeps the step inside the signed range: for -2^63 it gives 2^63 -
    // 1, and the last 1 is added as unsigned.
    return FromUnsigned(magnitude, value < 0);
}

// Every digit of a finite double: a binary fraction has a finite decimal expansion, and
// 53 - exponent decimals are always enough to hold it.
Digits FromDoubleExact(double value) {
    // Expects a finite value, since the text is read as plain digits; AppendNumber filters out NaN
    // and infinity beforehand.
    Digits d;
    // signbit also sees the sign of -0.0, which a comparison with zero would miss.
    d.negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    if (magnitude == 0) return d;
    int exponent2 = 0;
    std::frexp(magnitude, &exponent2);
    // For 0.5 the binary exponent is 0, giving 53 decimals; for 2^60 it is 61, giving none. The
    // cap still covers the smallest subnormal double, whose expansion ends at decimal 1074, and
    // the buffer also has room for the 309 integer digits of the largest one.
    const int decimals = std::min(std::max(0, 53 - exponent2), 1100);
    char buffer[1600];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, decimals);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // With zero decimals to_chars writes no point; find then returns npos, and substr takes the
    // whole text as the integer part.
    const auto point = text.find('.');
    const std::string_view integer = text.substr(0, point);
    d.digits.assign(integer);
    if (point != std::string_view::npos) d.digits.append(text.substr(point + 1));
    // Counted from the untrimmed integer part: 0.05 starts as "005..." with 1, and Trim drops two
    // zeros to leave "5..." with -1.
    d.pointPos = static_cast<int>(integer.size());
    d.Trim();
    return d;
}

// The shortest digits that read back as the same value in its own type.
template <class F>
Digits FromShortest(F value) {
    // F matters here: 0.1f gives the single digit 1 as a float, but would need many more digits
    // after widening to double.
    Digits d;
    d.negative = std::signbit(value);
    const F magnitude = std::fabs(value);
    if (magnitude == 0) return d;
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const auto e = text.find('e');
    const std::string_view mantissa = text.substr(0, e);
    int exponent = 0;
    // from_chars reads a '-' but rejects a '+', so the plus in "1.5e+03" has to be skipped.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    for (char c : mantissa) {
        if (c != '.') d.digits.push_back(c);
    }
    // Scientific form has one digit before the point, hence the 1: "1.5e+03" gives "15" with 4,
    // which is 1500.
    d.pointPos = exponent + 1;
    d.Trim();
    return d;
}

bool IsInteger(const NumberValue& v) {
    return v.kind == NumberValue::Kind::Signed || v.kind == NumberValue::Kind::Unsigned;
}

Digits ExactDigits(const NumberValue& v) {
    switch (v.kind) {
        case NumberValue::Kind::Signed: return FromSigned(v.i);
        case NumberValue::Kind::Unsigned: return FromUnsigned(v.u, false);
        case NumberValue::Kind::Double:
        case NumberValue::Kind::Float: return FromDoubleExact(v.d);
    }
    return {};
}

[[noreturn]] void BadFormat(std::string_view format, const char* why) {
    throw std::invalid_argument("number format \"" + std::string(format) + "\": " + why);
}

// ---- 2. Standard formats ----------------------------------------------------------------

void AppendGrouped(std::string& out, const std::string& integer, const Culture& culture) {
    const std::size_t n = integer.size();
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(integer[i]);
        const std::size_t left = n - 1 - i;
        // A separator follows when the digits still to come form whole groups of three: in 1234567
        // it comes after the 1 (six left) and after the 4 (three left).
        if (left > 0 && left % 3 == 0) out.append(culture.groupSeparator);
    }
}

// Fixed-point digits of an already rounded value: integer part (at least "0"), then the
// decimals padded to `decimals`.
void AppendFixed(std::string& out, const Digits& d, int decimals, bool grouped, const Culture& culture) {
    std::string integer = d.IntegerDigits();
    // IntegerDigits is empty for values below one, and 0.5 should read "0.5" rather than ".5".
    if (integer.empty()) integer = "0";
    if (grouped) {
        AppendGrouped(out, integer, culture);
    } else {
        out.append(integer);
    }
    if (decimals > 0) {
        out.append(culture.decimalSeparator);
        for (int k = 0; k < decimals; ++k) out.push_back(d.DigitAfterPoint(k));
    }
}

void AppendSign(std::string& out, const Digits& d, const Culture& culture) {
    // Called after rounding, so -0.001 with two decimals prints "0.00" without a sign.
    if (d.negative && !d.IsZero()) out.append(culture.negativeSign);
}

void AppendExponent(std::string& out, int exponent, char letter, int minDigits, const Culture& culture) {
    out.push_back(letter);
    // The sign is written for positive exponents and zero too, and only the digits count towards
    // minDigits: 6 with two digits gives "E+06".
    out.append(exponent < 0 ? culture.negativeSign : culture.positiveSign);
    const std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    for (int k = static_cast<int>(digits.size()); k < minDigits; ++k) out.push_back('0');
    out.append(digits);
}

// The general layout of rounded digits: fixed-point when -5 < exponent < precision.
void AppendGeneral(std::string& out, const Digits& d, int precision, char exponentLetter, const Culture& culture) {
    AppendSign(out, d, culture);
    if (d.IsZero()) {
        out.push_back('0');
        return;
    }
    const int exponent = d.Exponent();
    // With precision 15, 0.00012 (exponent -4) stays fixed while 0.000012 (exponent -5) becomes
    // 1.2E-05. Rounding must come first, because it can raise the exponent by one.
    if (exponent > -5 && exponent < precision) {
        // Enough decimals to reach the last stored digit: "12" with -3 needs 2 + 3 = 5, giving
        // 0.00012. Whole numbers come out negative here and are raised to 0.
        const int decimals = std::max(0, static_cast<int>(d.digits.size()) - d.pointPos);
        AppendFixed(out, d, decimals, false, culture);
        return;
    }
    out.push_back(d.digits[0]);
    if (d.digits.size() > 1) {
        out.append(culture.decimalSeparator);
        out.append(d.digits, 1, std::string::npos);
    }
    AppendExponent(out, exponent, exponentLetter, 2, culture);
}

void AppendPercent(std::string& out, const Digits& d, int decimals, const Culture& culture) {
    // Chosen from the rounded value, so a tiny negative that rounds to zero uses the positive
    // pattern.
    const std::string& pattern =
        d.negative && !d.IsZero() ? culture.percentNegativePattern : culture.percentPositivePattern;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // In these patterns 'n' stands for the number, '%' for the culture's percent symbol and
        // '-' for its negative sign; other characters are copied.
        if (c == 'n') {
            AppendFixed(out, d, decimals, true, culture);
        } else if (c == '%') {
            out.append(culture.percentSymbol);
        } else if (c == '-') {
            out.append(culture.negativeSign);
        } else {
            out.push_back(c);
        }
    }
}

void AppendHex(std::string& out, const NumberValue& v, int minDigits, bool upper) {
    std::uint64_t bits = v.kind == NumberValue::Kind::Signed ? static_cast<std::uint64_t>(v.i) : v.u;
    // Cuts a sign-extended negative back to its own width: -1 with 32 bits prints as ffffffff
    // rather than sixteen f's. Shifting by 64 would be undefined, so the full width skips the
    // mask.
    if (v.bits < 64) bits &= (std::uint64_t{1} << v.bits) - 1;
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, bits, 16).ptr;
    // A precision of -1, meaning none was given, adds no padding.
    for (int k = static_cast<int>(end - buffer); k < minDigits; ++k) out.push_back('0');
    for (char* p = buffer; p != end; ++p) out.push_back(upper && *p >= 'a' ? static_cast<char>(*p - 32) : *p);
}

// A standard format is one letter and an optional precision of up to three digits.
bool IsStandard(std::string_view format, char& letter, int& precision) {
    if (format.empty()) {
        letter = 'G';
        precision = -1;
        return true;
    }
    const char first = format[0];
    // A format that doesn't start with an ASCII letter, such as "0.00" or "#,##0", is a custom
    // pattern.
    if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) return false;
    precision = -1;
    if (format.size() > 1) {
        for (char c : format.substr(1)) {
            // A letter followed by anything but digits is also a custom pattern, so "N2" is
            // standard but "N2x" is not. The size check comes after this loop, so long patterns
            // that start with a letter are not rejected.
            if (c < '0' || c > '9') return false;
        }
        if (format.size() > 4) BadFormat(format, "the precision is too large");
        // from_chars needs no error check here: one to three digits are already certain.
        precision = 0;
        std::from_chars(format.data() + 1, format.data() + format.size(), precision);
    }
    letter = first;
    return true;
}

void AppendNaNOrInfinity(std::string& out, double value, const Culture& culture) {
    if (std::isnan(value)) {
        out.append(culture.nanSymbol);
    } else {
        out.append(value < 0 ? culture.negativeInfinitySymbol : culture.positiveInfinitySymbol);
    }
}

void AppendStandard(std::string& out, const NumberValue& v, char letter, int precision, std::string_view format,
                    const Culture& culture) {
    // Upper and lower case share a branch; `letter` keeps the original case for the exponent
    // letter and for hex digits.
    const char upper = letter >= 'a' ? static_cast<char>(letter - 32) : letter;
    const bool isFloat = v.kind == NumberValue::Kind::Float;
    switch (upper) {
        case 'G': {
            // "G0" counts as no precision. The defaults hide binary noise: the exact digits of 0.1
            // run on past 0.1000000000000000055, and 15 digits bring back 0.1.
            int digits = precision > 0 ? precision : (IsInteger(v) ? 0 : (isFloat ? 7 : 15));
            Digits d = ExactDigits(v);
            if (digits > 0) {
                // With an explicit precision integers are rounded too: 12345 under G3 becomes
                // "123" with 5, and its exponent 4 is not below 3, so it prints 1.23E+04.
                d.RoundKeeping(digits);
            } else {
                digits = std::numeric_limits<int>::max();  // integers: never scientific
            }
            AppendGeneral(out, d, digits, letter == 'g' ? 'e' : 'E', culture);
            return;
        }
        case 'R': {
            if (IsInteger(v)) {
                AppendGeneral(out, ExactDigits(v), std::numeric_limits<int>::max(), 'E', culture);
                return;
            }
            const Digits d = isFloat ? FromShortest(static_cast<float>(v.d)) : FromShortest(v.d);
            // Raising the limit to the digit count keeps a double such as 1234567890123456 in
            // fixed form, with 16 digits and exponent 15, while 1e15, with one digit, prints as
            // 1E+15.
            const int threshold = std::max(isFloat ? 7 : 15, static_cast<int>(d.digits.size()));
            AppendGeneral(out, d, threshold, 'E', culture);
            return;
        }
        case 'F':
        case 'N': {
            const int decimals = precision >= 0 ? precision : culture.numberDecimalDigits;
            Digits d = ExactDigits(v);
            // Rounds the exact binary value, so 2.675, stored slightly below that, gives 2.67 with
            // two decimals.
            d.RoundToDecimals(decimals);
            AppendSign(out, d, culture);
            AppendFixed(out, d, decimals, upper == 'N', culture);
            return;
        }
        case 'P': {
            const int decimals = precision >= 0 ? precision : culture.percentDecimalDigits;
            Digits d = ExactDigits(v);
            // Multiplies by 100 by moving the point, without floating-point error. Zero keeps
            // pointPos at 0, since moving it would make IntegerDigits return "00". Rounding
            // follows, so the decimals count in the percentage: 0.12345 with P1 gives 12.3.
            if (!d.IsZero()) d.pointPos += 2;
            d.RoundToDecimals(decimals);
            AppendPercent(out, d, decimals, culture);
            return;
        }
        case 'E': {
            const int decimals = precision >= 0 ? precision : 6;
            Digits d = ExactDigits(v);
            // One digit stands before the point, so E2 keeps three: 1234.5 becomes "123" and
            // prints 1.23E+003. The exponent is read after rounding, which turns 9.999 into
            // 1.00E+001.
            d.RoundKeeping(decimals + 1);
            AppendSign(out, d, culture);
            out.push_back(d.IsZero() ? '0' : d.digits[0]);
            if (decimals > 0) {
                out.append(culture.decimalSeparator);
                for (int k = 1; k <= decimals; ++k) {
                    out.push_back(k < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(k)] : '0');
                }
            }
            AppendExponent(out, d.Exponent(), letter, 3, culture);
            return;
        }
        case 'D': {
            if (!IsInteger(v)) BadFormat(format, "\"D\" is for integers only");
            const Digits d = ExactDigits(v);
            // The sign is outside the padded width: -5 under D3 gives -005.
            AppendSign(out, d, culture);
            std::string integer = d.IntegerDigits();
            if (integer.empty()) integer = "0";
            for (int k = static_cast<int>(integer.size()); k < precision; ++k) out.push_back('0');
            out.append(integer);
            return;
        }
        case 'X': {
            if (!IsInteger(v)) BadFormat(format, "\"X\" is for integers only");
            AppendHex(out, v, precision, letter == 'X');
            return;
        }
        default: BadFormat(format, "unknown format letter");
    }
}

// ---- 3. Custom patterns -----------------------------------------------------------------

struct PatternShape {
    // Result of a first pass over a custom pattern. The digits can't be placed until the whole
    // pattern has been counted, so ShapeOf fills this in before AppendCustom writes a thing.
    int integerPlaceholders = 0;
    int integerZeroFrom = -1;  // placeholder index of the first '0' before the point
    int fractionPlaceholders = 0;
    int fractionMinimum = 0;  // decimals always shown (up to the last '0' after the point)
    bool grouped = false;
    int thousandsDivisions = 0;  // commas right before the point (or the end)
    int percents = 0;
    bool hasPoint = false;
};

// Calls visit(kind, text) for each element of the pattern: kind 'l' for literal text,
// otherwise the pattern character itself.
template <class Visit>
void WalkPattern(std::string_view pattern, Visit&& visit) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\'' || c == '"') {
            // Between quotes nothing is special, not even a backslash, and the other kind of quote
            // is plain text. The quotes themselves are dropped.
            const auto close = pattern.find(c, i + 1);
            if (close == std::string_view::npos) BadFormat(pattern, "an unclosed quote");
            visit('l', pattern.substr(i + 1, close - i - 1));
            i = close;
        } else if (c == '\\') {
            if (i + 1 >= pattern.size()) BadFormat(pattern, "a lone backslash at the end");
            visit('l', pattern.substr(i + 1, 1));
            ++i;
        } else if (c == '0' || c == '#' || c == '.' || c == ',' || c == '%') {
            // Only an unquoted, unescaped '%' arrives as '%', so a literal one does not multiply
            // the value by 100.
            visit(c, pattern.substr(i, 1));
        } else {
            visit('l', pattern.substr(i, 1));
        }
    }
}

PatternShape ShapeOf(std::string_view pattern) {
    PatternShape shape;
    int pendingCommas = 0;  // commas seen since the last integer placeholder
    WalkPattern(pattern, [&](char kind, std::string_view) {
        if (kind == '.') {
            // Only the first point counts; later ones are ignored, and placeholders after them
            // still belong to the fraction.
            if (!shape.hasPoint) {
                shape.hasPoint = true;
                shape.thousandsDivisions = pendingCommas;
                pendingCommas = 0;
            }
        } else if (kind == '0' || kind == '#') {
            if (shape.hasPoint) {
                ++shape.fractionPlaceholders;
                // Overwritten by each later '0', so "0.0#" has a minimum of 1 and "0.0#0" a
                // minimum of 3.
                if (kind == '0') shape.fractionMinimum = shape.fractionPlaceholders;
            } else {
                // A comma between two integer placeholders means grouping, and clearing the count
                // stops it from also dividing: "#,##0" groups, "0,," divides by a million, and
                // "#,##0," does both.
                if (pendingCommas > 0 && shape.integerPlaceholders > 0) shape.grouped = true;
                pendingCommas = 0;
                if (kind == '0' && shape.integerZeroFrom < 0) shape.integerZeroFrom = shape.integerPlaceholders;
                ++shape.integerPlaceholders;
            }
        } else if (kind == ',') {
            if (!shape.hasPoint) ++pendingCommas;
        } else if (kind == '%') {
            ++shape.percents;
        }
    });
    if (!shape.hasPoint && shape.integerPlaceholders > 0) shape.thousandsDivisions = pendingCommas;
    return shape;
}

void AppendCustom(std::string& out, const NumberValue& v, std::string_view pattern, const Culture& culture) {
    const PatternShape shape = ShapeOf(pattern);
    Digits d = ExactDigits(v);
    // A percent sign moves the point two places right and a dividing comma three places left:
    // 1234567 under "0," becomes 1234.567 and then rounds to 1235. Scaling has to come before
    // rounding.
    if (!d.IsZero()) d.pointPos += 2 * shape.percents - 3 * shape.thousandsDivisions;
    d.RoundToDecimals(shape.fractionPlaceholders);
    // The sign leads the whole pattern, literals included: -5 under "$0" gives "-$5".
    AppendSign(out, d, culture);

    // Integer digits, padded so that every placeholder from the first '0' shows a digit.
    std::string integer = d.IntegerDigits();
    // From the first '0' onwards '#' counts as a zero too: "0#" needs two digits and shows 5 as
    // 05, while "#0" needs one. With no '0' at all, a value below one shows no integer digit.
    const int minimum = shape.integerZeroFrom < 0 ? 0 : shape.integerPlaceholders - shape.integerZeroFrom;
    if (static_cast<int>(integer.size()) < minimum) {
        integer.insert(0, static_cast<std::size_t>(minimum - static_cast<int>(integer.size())), '0');
    }
    const int n = static_cast<int>(integer.size());
    // Groups are counted from the real right end of the padded integer, not from the commas'
    // places in the pattern, so 12 under "0,000" gives 0,012.
    auto emitIntegerDigit = [&](int j) {
        out.push_back(integer[static_cast<std::size_t>(j)]);
        const int left = n - 1 - j;
        if (shape.grouped && left > 0 && left % 3 == 0) out.append(culture.groupSeparator);
    };

    // Decimals shown: all significant ones up to the placeholders, at least the minimum.
    int shownDecimals = std::max(0, static_cast<int>(d.digits.size()) - d.pointPos);
    // Under "0.0##", 1.5 shows one decimal, 1.25 two and 2 shows one, as 2.0.
    shownDecimals = std::min(std::max(shownDecimals, shape.fractionMinimum), shape.fractionPlaceholders);

    int integerIndex = 0;
    int fractionIndex = 0;
    bool afterPoint = false;
    WalkPattern(pattern, [&](char kind, std::string_view text) {
        if (kind == '0' || kind == '#') {
            if (!afterPoint) {
                // Lines the digits up with the rightmost placeholder. One digit under "#,##0"
                // gives j = -3, -2, -1, 0, so only the last placeholder writes.
                const int j = n - shape.integerPlaceholders + integerIndex;
                if (integerIndex == 0) {
                    // Five digits under "##0" start at j = 2: the first placeholder writes digits
                    // 0 and 1 before its own, so no digit is lost.
                    for (int k = 0; k < j; ++k) emitIntegerDigit(k);  // digits beyond the placeholders
                }
                if (j >= 0) emitIntegerDigit(j);
                ++integerIndex;
            } else {
                if (fractionIndex < shownDecimals) out.push_back(d.DigitAfterPoint(fractionIndex));
                ++fractionIndex;
            }
        } else if (kind == '.') {
            if (!afterPoint) {
                afterPoint = true;
                // A pattern such as ".00" has no integer placeholder to write these digits, so
                // they go out just before the point: 12.5 gives 12.50, and 0.5 gives .50.
                if (shape.integerPlaceholders == 0 && n > 0) {
                    for (int k = 0; k < n; ++k) emitIntegerDigit(k);
                }
                // No decimals, no separator: 3 under "0.##" gives 3.
                if (shownDecimals > 0) out.append(culture.decimalSeparator);
            }
        } else if (kind == '%') {
            out.append(culture.percentSymbol);
        } else if (kind == 'l') {
            out.append(text);
        }
        // ',' only shapes the number.
    });
}

}  // namespace

void AppendNumber(std::string& out, const NumberValue& value, std::string_view format, const Culture& culture) {
    // Comes before the format is looked at, so NaN and infinity print their symbol under any
    // format, even one that would throw for a finite value.
    if (!IsInteger(value) && !std::isfinite(value.d)) {
        AppendNaNOrInfinity(out, value.d, culture);
        return;
    }
    char letter = 0;
    int precision = -1;
    if (IsStandard(format, letter, precision)) {
        AppendStandard(out, value, letter, precision, format, culture);
    } else {
        AppendCustom(out, value, format, culture);
    }
}

// ---- 4. Parsing -------------------------------------------------------------------------

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view TrimSpace(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool ConsumePrefix(std::string_view& text, std::string_view prefix) {
    // An empty symbol must not match: it would consume nothing, so an empty group separator would
    // keep NormalizeFloat's loop running forever and an empty negative sign would make every
    // number negative.
    if (prefix.empty() || text.substr(0, prefix.size()) != prefix) return false;
    text.remove_prefix(prefix.size());
    return true;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only A to Z are folded; other bytes, such as those of "∞", must match exactly.
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Reads the leading sign; true when negative.
bool ConsumeSign(std::string_view& text, const Culture& culture) {
    if (ConsumePrefix(text, culture.negativeSign)) return true;
    // A plain "+" is accepted alongside the culture's own sign. At most one sign is taken, so
    // "--5" fails when the digits are read.
    if (!ConsumePrefix(text, culture.positiveSign)) ConsumePrefix(text, "+");
    return false;
}

// A floating-point text in the culture, rewritten as "-123.45e6" for std::from_chars.
// `magnitude` receives the decimal exponent of its first significant digit (for telling
// overflow from underflow).
Result<std::string> NormalizeFloat(std::string_view original, const Culture& culture, long& magnitude) {
    std::string_view text = TrimSpace(original);
    const bool negative = ConsumeSign(text, culture);
    std::string out = negative ? "-" : "";
    // A no-break-space group separator is often typed as a plain space.
    const bool spaceGroups = culture.groupSeparator == "\u00A0";
    bool digitsSeen = false, inFraction = false;
    long integerDigits = 0, leadingFractionZeros = 0;
    bool significant = false;
    while (!text.empty()) {
        const char c = text.front();
        if (c >= '0' && c <= '9') {
            out.push_back(c);
            digitsSeen = true;
            if (c != '0') significant = true;
            // Leading zeros don't count as integer digits, so "0012" has two, like "12".
            if (!inFraction && significant) ++integerDigits;
            if (inFraction && !significant) ++leadingFractionZeros;
            text.remove_prefix(1);
        } else if (!inFraction && ConsumePrefix(text, culture.decimalSeparator)) {
            inFraction = true;
            out.push_back('.');
        } else if (!inFraction && digitsSeen &&
                   (ConsumePrefix(text, culture.groupSeparator) || (spaceGroups && ConsumePrefix(text, " ")))) {
            // Group separators may stand anywhere among the integer digits.
        } else {
            break;
        }
    }
    if (!digitsSeen) return Result<std::string>::Fail("not a number: \"" + std::string(original) + "\"");
    long exponent = 0;
    if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
        text.remove_prefix(1);
        const bool negativeExponent = ConsumeSign(text, culture);
        std::string_view digits = text;
        std::size_t count = 0;
        while (count < digits.size() && digits[count] >= '0' && digits[count] <= '9') ++count;
        if (count == 0) return Result<std::string>::Fail("not a number: \"" + std::string(original) + "\"");
        for (std::size_t k = 0; k < count; ++k) {
            // Held at 100000 so that a long exponent can't overflow; that is already far outside
            // the range of double.
            exponent = std::min(exponent * 10 + (digits[k] - '0'), 100000L);
        }
        if (negativeExponent) exponent = -exponent;
        text.remove_prefix(count);
        out.append("e").append(std::to_string(exponent));
    }
    // Whatever remains is not part of a number, so "12abc" and the second point in "1.2.3" fail.
    if (!text.empty()) return Result<std::string>::Fail("not a number: \"" + std::string(original) + "\"");
    // "1234" gives 3 and "0.0012" gives -2 - 1 = -3; the written exponent is then added, so
    // "0.001e5" gives 2. A text of zeros gives 0.
    magnitude = significant ? (integerDigits > 0 ? integerDigits - 1 : -leadingFractionZeros - 1) + exponent : 0;
    return out;
}

template <class F>
Result<F> ParseFloating(std::string_view text, const Culture& culture) {
    const std::string_view trimmed = TrimSpace(text);
    // Named values, in the culture's spelling and the invariant one, any letter case.
    for (const Culture* c : {&culture, &Culture::Invariant()}) {
        // These must be tried before NormalizeFloat, which would reject them for having no digits.
        if (EqualsIgnoringAsciiCase(trimmed, c->nanSymbol)) return std::numeric_limits<F>::quiet_NaN();
        if (EqualsIgnoringAsciiCase(trimmed, c->positiveInfinitySymbol) ||
            EqualsIgnoringAsciiCase(trimmed, c->positiveSign + c->positiveInfinitySymbol)) {
            return std::numeric_limits<F>::infinity();
        }
        if (EqualsIgnoringAsciiCase(trimmed, c->negativeInfinitySymbol)) return -std::numeric_limits<F>::infinity();
    }
    long magnitude = 0;
    auto normalized = NormalizeFloat(text, culture, magnitude);
    if (!normalized) return Result<F>::Fail(normalized.error());
    const std::string& s = *normalized;
    F value{};
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too large reads as infinity, too small as zero, as the nearest value would.
        const bool negative = s.front() == '-';
        // Range errors occur only far from 1, so the sign of the exponent tells the two ends
        // apart: "1e400" reads as infinity, "1e-400" as 0 and "-1e-400" as -0.0.
        const F nearest = magnitude > 0 ? std::numeric_limits<F>::infinity() : F(0);
        return negative ? -nearest : nearest;
    }
    if (error != std::errc() || end != s.data() + s.size()) {
        return Result<F>::Fail("not a number: \"" + std::string(text) + "\"");
    }
    return value;
}

template <class I>
Result<I> ParseInteger(std::string_view original, const Culture& culture) {
    std::string_view text = TrimSpace(original);
    const bool negative = ConsumeSign(text, culture);
    if (text.empty()) return Result<I>::Fail("not an integer: \"" + std::string(original) + "\"");
    // Digits only: "1,234", "12.0" and "1e3" are all rejected as integers, and so is a second
    // sign.
    for (char c : text) {
        if (c < '0' || c > '9') return Result<I>::Fail("not an integer: \"" + std::string(original) + "\"");
    }
    // The minus goes back on before conversion, so that int's "-2147483648" parses; its magnitude
    // alone would be out of range.
    std::string digits = negative ? "-" : "";
    digits.append(text);
    I value{};
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Unlike the floating-point parsers, an integer out of range is an error with its own message,
    // not a clamped value.
    if (error == std::errc::result_out_of_range) {
        return Result<I>::Fail("integer out of range: \"" + std::string(original) + "\"");
    }
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return Result<I>::Fail("not an integer: \"" + std::string(original) + "\"");
    }
    return value;
}

}  // namespace

Result<double> ParseDouble(std::string_view text, const Culture& culture) { return ParseFloating<double>(text, culture); }
Result<float> ParseFloat(std::string_view text, const Culture& culture) { return ParseFloating<float>(text, culture); }
Result<int> ParseInt(std::string_view text, const Culture& culture) { return ParseInteger<int>(text, culture); }
Result<std::int64_t> ParseInt64(std::string_view text, const Culture& culture) {
    return ParseInteger<std::int64_t>(text, culture);
}

Result<bool> ParseBool(std::string_view text) {
    const std::string_view trimmed = TrimSpace(text);
    // Only the two words count, in any letter case and with space around them; "1", "yes" and
    // empty text fail.
    if (EqualsIgnoringAsciiCase(trimmed, "true")) return true;
    if (EqualsIgnoringAsciiCase(trimmed, "false")) return false;
    return Result<bool>::Fail("not a boolean: \"" + std::string(text) + "\"");
}

}  // namespace engine
