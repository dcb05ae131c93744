/*
 * Exercises number and boolean text both ways: general, round-trip, standard and custom formats,
 * then parsing. Most checks run through tables whose rows hold a value and its expected text, with
 * the culture passed explicitly so that rows don't depend on the current one. Formatting throws on
 * a format it can't use, while parsing returns a result that must be tested before its value is
 * read. One test switches the current culture inside a scope and checks that the default comes
 * back afterwards.
 */
#include "engine/text/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
namespace {

const Culture& German() { return *Culture::Find("de-DE"); }
const Culture& French() { return *Culture::Find("fr-FR"); }
// The group separator in French output, a no-break space that takes two bytes in UTF-8.
const std::string kNbsp = "\u00A0";

TEST(NumberTextTest, GeneralFormOfFloatHasSevenDigitsAndDoubleFifteen) {
    struct Case {
        double value;
        // Narrows the value to float before formatting, which selects the seven-digit form instead
        // of the fifteen-digit one.
        bool isFloat;
        const char* expected;
    };
    // The exponent form starts once the integer part has more digits than the type's precision:
    // 1234567 stays plain as a float, but 12345678 becomes 1.234568E+07, and 1e15 with its sixteen
    // digits becomes 1E+15 as a double. At the small end 0.0001 stays plain and 0.00001 turns into
    // 1E-05. Negative zero prints without its sign.
    const std::vector<Case> cases = {
        {100, true, "100"},
        {0.5, true, "0.5"},
        {1e10, true, "1E+10"},
        {1e-5, true, "1E-05"},
        {1.5e-5, true, "1.5E-05"},
        {0.0001, true, "0.0001"},
        {0.1, true, "0.1"},
        {3.14159265, true, "3.141593"},
        {1234567, true, "1234567"},
        {12345678, true, "1.234568E+07"},
        {-2.5, true, "-2.5"},
        {-0.0, true, "0"},
        {0.1, false, "0.1"},
        {0.1 + 0.2, false, "0.3"},
        {1.0 / 3.0, false, "0.333333333333333"},
        {1e15, false, "1E+15"},
        {123456789012345.0, false, "123456789012345"},
        {1e-5, false, "1E-05"},
        {0.00012, false, "0.00012"},
        {2.5e20, false, "2.5E+20"},
        {1e100, false, "1E+100"},
        {-1.5e-300, false, "-1.5E-300"},
    };
    for (const Case& c : cases) {
        const std::string text =
            c.isFloat ? ToString(static_cast<float>(c.value), Culture::Invariant()) : ToString(c.value, Culture::Invariant());
        EXPECT_EQ(text, c.expected) << c.value << (c.isFloat ? "f" : "");
    }
    EXPECT_EQ(ToString(2.5, German()), "2,5");
    EXPECT_EQ(ToString(1.5e-5, German()), "1,5E-05");
    // The lowest 64-bit value has no positive counterpart, so its digits can't be had by simply
    // negating it.
    EXPECT_EQ(ToString(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(ToString(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
}

TEST(NumberTextTest, RoundTripFormIsShortestAndReadsBack) {
    // Seventeen digits are needed here, since "0.3" would read back as a different double.
    EXPECT_EQ(ToString(0.1 + 0.2, "R", Culture::Invariant()), "0.30000000000000004");
    EXPECT_EQ(ToString(1e15, "R", Culture::Invariant()), "1E+15");
    EXPECT_EQ(ToString(0.1f, "R", Culture::Invariant()), "0.1");
    // Eight digits, one more than the general form of a float keeps.
    EXPECT_EQ(ToString(16777216.0f, "R", Culture::Invariant()), "16777216");
    for (const Culture* culture : {&Culture::Invariant(), &German(), &French()}) {
        // Includes the smallest subnormal and the largest finite double, where lost digits or a
        // slip in range would show first.
        for (double v : {0.1 + 0.2, 1.0 / 3.0, 123456.789, -5e-324, 1.7976931348623157e308, 8.5, 30.0}) {
            auto back = ParseDouble(ToString(v, "R", *culture), *culture);
            ASSERT_TRUE(back.ok()) << back.error();
            EXPECT_EQ(*back, v) << culture->name;
        }
        for (float v : {0.1f, 1.0f / 3.0f, 16777216.0f, 3.4028235e38f}) {
            auto back = ParseFloat(ToString(v, "R", *culture), *culture);
            ASSERT_TRUE(back.ok()) << back.error();
            EXPECT_EQ(*back, v) << culture->name;
        }
    }
}

TEST(NumberTextTest, StandardAndCustomFormatsInThreeCultures) {
    struct Case {
        double value;
        const char* format;
        const char* invariant;
        const char* german;
    };
    // Rounding comes before grouping and sign: 999.5 with N0 carries into a new group as 1,000,
    // and -0.4 becomes 0 with no minus. In custom formats 0 forces a digit and # shows one only if
    // needed, so 0.5 with #.## is .5 and zero with # is empty. Each trailing comma divides by
    // 1000, taking 1234567 with "0,," to 1.234567 and then 1. A percent sign multiplies by 100, so
    // 0.256 gives 26%. E writes at least three exponent digits, G at least two. NaN and infinities
    // ignore the format.
    const std::vector<Case> cases = {
        {1234567, "n0", "1,234,567", "1.234.567"},
        {999.5, "N0", "1,000", "1.000"},
        {-1234.5, "n0", "-1,235", "-1.235"},
        {-0.4, "n0", "0", "0"},
        {1234.567, "N2", "1,234.57", "1.234,57"},
        {0.125, "n2", "0.13", "0,13"},   // an exact half goes away from zero
        {2.675, "N2", "2.67", "2,67"},   // the double is a little below 2.675
        {2.5, "F0", "3", "3"},
        {-2.5, "F0", "-3", "-3"},
        {3.14159, "F2", "3.14", "3,14"},
        {1234.5, "F", "1234.50", "1234,50"},
        {3.14159, "0.00", "3.14", "3,14"},
        {0.5, "0.00", "0.50", "0,50"},
        {-0.001, "0.00", "0.00", "0,00"},
        {5, "00", "05", "05"},
        {123, "00", "123", "123"},
        {7.6, "00", "08", "08"},
        {1.5, "0.##", "1.5", "1,5"},
        {2, "0.##", "2", "2"},
        {1.236, "0.##", "1.24", "1,24"},
        {0.5, "#.##", ".5", ",5"},
        {0, "#", "", ""},
        {1234567.891, "#,##0.00", "1,234,567.89", "1.234.567,89"},
        {1234, "#,#", "1,234", "1.234"},
        {1234567, "0,,", "1", "1"},
        {0.256, "0%", "26%", "26%"},
        {3.25, "0.0 'pts'", "3.3 pts", "3,3 pts"},
        {-12.5, "0.0\\#", "-12.5#", "-12,5#"},
        {0.5, "P0", "50 %", "50\u00A0%"},
        {0.1234, "P1", "12.3 %", "12,3\u00A0%"},
        {-0.5, "P0", "-50 %", "-50\u00A0%"},
        {1234.5, "E2", "1.23E+003", "1,23E+003"},
        {0.000123456, "e3", "1.235e-004", "1,235e-004"},
        {1234.5, "G3", "1.23E+03", "1,23E+03"},
        {std::numeric_limits<double>::quiet_NaN(), "N2", "NaN", "NaN"},
        {std::numeric_limits<double>::infinity(), "0.00", "Infinity", "\u221E"},
        {-std::numeric_limits<double>::infinity(), "", "-Infinity", "-\u221E"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToString(c.value, c.format, Culture::Invariant()), c.invariant) << c.value << " " << c.format;
        EXPECT_EQ(ToString(c.value, c.format, German()), c.german) << c.value << " " << c.format;
    }
    EXPECT_EQ(ToString(1234567, "n0", French()), "1" + kNbsp + "234" + kNbsp + "567");
    EXPECT_EQ(ToString(1234.5, "N1", French()), "1" + kNbsp + "234,5");
}

TEST(NumberTextTest, IntegerOnlyFormats) {
    EXPECT_EQ(ToString(5, "D1"), "5");
    EXPECT_EQ(ToString(5, "D2"), "05");
    // The precision counts digits only, so the minus sign comes on top of the two.
    EXPECT_EQ(ToString(-5, "D2"), "-05");
    EXPECT_EQ(ToString(12345, "D2"), "12345");
    EXPECT_EQ(ToString(255, "X"), "FF");
    // Negative values show their two's complement bits at the width of the argument type: eight
    // digits for int, sixteen for a 64-bit integer. The case of the format letter sets the case of
    // the digits.
    EXPECT_EQ(ToString(-1, "x"), "ffffffff");
    EXPECT_EQ(ToString(std::int64_t{-1}, "X"), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(ToString(10, "X4"), "000A");
    EXPECT_EQ(ToString(1234, "N2", Culture::Invariant()), "1,234.00");
    // D and X need an integer argument. The other refusals are an unknown letter, an excessive
    // precision and a quote left open.
    EXPECT_THROW(ToString(2.5, "D2"), std::invalid_argument);
    EXPECT_THROW(ToString(2.5, "X"), std::invalid_argument);
    EXPECT_THROW(ToString(2.5, "Q"), std::invalid_argument);
    EXPECT_THROW(ToString(2.5, "F1000"), std::invalid_argument);
    EXPECT_THROW(ToString(2.5, "0.0'"), std::invalid_argument);
}

TEST(NumberTextTest, FormatsUseTheCurrentCultureByDefault) {
    EXPECT_TRUE(Culture::Current().IsInvariant());
    {
        ScopedCulture german(German());
        EXPECT_EQ(ToString(1234.5, "n1"), "1.234,5");
        EXPECT_EQ(ToString(0.5f), "0,5");
        EXPECT_EQ(ParseDouble("0,5").value_or(0), 0.5);
    }
    // The scope has ended, so the decimal point is back.
    EXPECT_EQ(ToString(0.5f), "0.5");
}

TEST(NumberTextTest, ParsingFloatingPointInTheCulture) {
    struct Case {
        const Culture* culture;
        // Owns its text because some rows are joined with kNbsp at run time.
        std::string text;
        bool ok;
        double value;
    };
    const Culture* inv = &Culture::Invariant();
    // Group separators are skipped between integer digits without checking the group size, so
    // "1,5" reads as 15 and the German "0.5" as 5. They are refused before the first digit and
    // after the decimal separator, as in ",5" and "1.5,0". Values out of range still succeed:
    // 1e400 becomes infinity and -1e-400 becomes negative zero. French also takes an ordinary
    // space for its no-break space, but a dot has no meaning there.
    const std::vector<Case> cases = {
        {inv, "1234.5", true, 1234.5},
        {inv, "1,234.5", true, 1234.5},
        {inv, " -0.5 ", true, -0.5},
        {inv, "+2", true, 2},
        {inv, "1e3", true, 1000},
        {inv, "1.5E-05", true, 1.5e-5},
        {inv, ".5", true, 0.5},
        {inv, "5.", true, 5},
        {inv, "1,5", true, 15},  // a group separator, as the usual parsing rules have it
        {inv, "1e400", true, std::numeric_limits<double>::infinity()},
        {inv, "-1e-400", true, -0.0},
        {inv, "", false, 0},
        {inv, "   ", false, 0},
        {inv, "-", false, 0},
        {inv, "abc", false, 0},
        {inv, "1.2.3", false, 0},
        {inv, "1.5x", false, 0},
        {inv, "1e", false, 0},
        {inv, ",5", false, 0},
        {inv, "0x10", false, 0},
        {inv, "1.5,0", false, 0},
        {&German(), "1.234,5", true, 1234.5},
        {&German(), "0,5", true, 0.5},
        {&German(), "0.5", true, 5},  // "." groups digits in this culture
        {&German(), "1,5E+3", true, 1500},
        {&German(), "1,2,3", false, 0},
        {&French(), "1" + kNbsp + "234,5", true, 1234.5},
        {&French(), "1 234,5", true, 1234.5},
        {&French(), "1.5", false, 0},
    };
    for (const Case& c : cases) {
        auto parsed = ParseDouble(c.text, *c.culture);
        ASSERT_EQ(parsed.ok(), c.ok) << "\"" << c.text << "\" in \"" << c.culture->name << "\" " << parsed.error();
        if (c.ok) {
            EXPECT_EQ(*parsed, c.value) << c.text;
            // Negative and positive zero compare equal, so the sign needs its own check for the
            // -1e-400 row.
            EXPECT_EQ(std::signbit(*parsed), std::signbit(c.value)) << c.text;
        }
    }
    // NaN is unequal even to itself, which rules out EXPECT_EQ.
    EXPECT_TRUE(std::isnan(ParseDouble("NaN").value_or(0)));
    EXPECT_EQ(ParseDouble("-Infinity").value_or(0), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(ParseDouble("\u221E", German()).value_or(0), std::numeric_limits<double>::infinity());
    // 1e39 fits a double but lies beyond the float maximum of about 3.4e38, so the limit applied
    // must be that of float.
    EXPECT_EQ(ParseFloat("1e39").value_or(0), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ParseFloat("0.1").value_or(0), 0.1f);
}

TEST(NumberTextTest, IntegerAndBooleanParsingIsStrict) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // Outer spaces and one sign are accepted, but group separators, fractions and exponents are
    // not. Unlike floating point, a value out of range fails instead of saturating. The lowest int
    // is written as a subtraction because 2147483648 doesn't fit an int literal.
    for (const Case& c : std::vector<Case>{{"42", true, 42},
                                            {" -7 ", true, -7},
                                            {"+3", true, 3},
                                            {"-2147483648", true, -2147483647 - 1},
                                            {"2147483648", false, 0},
                                            {"1.5", false, 0},
                                            {"1e3", false, 0},
                                            {"1,000", false, 0},
                                            {"", false, 0},
                                            {"-", false, 0},
                                            {"--1", false, 0},
                                            {"4 2", false, 0}}) {
        auto parsed = ParseInt(c.text, Culture::Invariant());
        ASSERT_EQ(parsed.ok(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(*parsed, c.value) << c.text;
        }
    }
    EXPECT_EQ(ParseInt64("9223372036854775807").value_or(0), std::numeric_limits<std::int64_t>::max());
    // One above the 64-bit maximum must fail rather than wrap round.
    EXPECT_FALSE(ParseInt64("9223372036854775808").ok());
    EXPECT_FALSE(ParseInt("1.000", German()).ok());

    EXPECT_EQ(ToString(true), "True");
    EXPECT_EQ(ToString(false), "False");
    // The fallback is the opposite of the expected answer, here and in the next loop, so a failed
    // parse can't pass as a correct one.
    for (const char* yes : {"True", "true", " TRUE "}) EXPECT_TRUE(ParseBool(yes).value_or(false)) << yes;
    for (const char* no : {"False", "fAlSe"}) EXPECT_FALSE(ParseBool(no).value_or(true)) << no;
    for (const char* bad : {"", "yes", "1", "Truee"}) EXPECT_FALSE(ParseBool(bad).ok()) << bad;
}

}  // namespace
}  // namespace engine
