/*
 * Exercises positional placeholders, each an index with an optional width and an optional format
 * after a colon. Numbers follow the current culture unless one is passed first, and class
 * arguments supply their own ToString. A malformed format throws from Format but comes back as an
 * error result from TryFormat.
 */
#include "engine/text/Format.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
namespace {

struct Score {
    int points;
    std::string ToString() const { return std::to_string(points) + " pts"; }
};

struct Money {
    double amount;
    // The qualified name is needed because the member ToString hides the free functions. For
    // {1:n2} the format arrives as "n2", so 1234.5 gives $1,234.50.
    std::string ToString(std::string_view format) const { return "$" + engine::ToString(amount, format); }
};

TEST(FormatTest, PlaceholdersAlignmentAndEscapes) {
    EXPECT_EQ(Format("{0} of {1}", 3, 10), "3 of 10");
    EXPECT_EQ(Format("{1}{0}{1}", "a", "b"), "bab");
    EXPECT_EQ(Format("no placeholders"), "no placeholders");
    // A positive width pads on the left, a negative one on the right.
    EXPECT_EQ(Format("[{0,5}|{0,-5}]", "ab"), "[   ab|ab   ]");
    EXPECT_EQ(Format("[{0,6:n0}]", 1234), "[ 1,234]");
    EXPECT_EQ(Format("[{0,3}]", "é"), "[  é]");  // padding counts characters, not bytes
    EXPECT_EQ(Format("[{0,2}]", "long"), "[long]");
    // Doubled braces are read first: "{{", then "{0}", then "}}" gives {5}.
    EXPECT_EQ(Format("{{{0}}} {{}}", 5), "{5} {}");
    EXPECT_EQ(Format("{ 0 , 3 }", 7), "  7");
}

TEST(FormatTest, ArgumentKindsAndNumberFormats) {
    const char* nothing = nullptr;
    const std::string text = "owned";
    EXPECT_EQ(Format("{0}|{1}|{2}|{3}|{4}", true, false, nothing, text, 'x'), "True|False||owned|x");
    // The float must keep its own type: widened to double, 0.1f would show as 0.100000001490116.
    EXPECT_EQ(Format("{0}|{1}|{2}", 0.1f, 0.1 + 0.2, -7LL), "0.1|0.3|-7");
    EXPECT_EQ(Format("{0:D1}:{1:D2}", 3, 7), "3:07");
    EXPECT_EQ(Format("{0:0.00}|{1:00}|{2:P0}", 2.5, 4, 0.25), "2.50|04|25 %");
    EXPECT_EQ(Format("{0} / {1:n2}", Score{12}, Money{1234.5}), "12 pts / $1,234.50");
    EXPECT_EQ(Format(*Culture::Find("de-DE"), "{0:n0} - {1}", 1234567, 2.5), "1.234.567 - 2,5");
    ScopedCulture german(*Culture::Find("de-DE"));
    EXPECT_EQ(Format("{0:N2}", 1234.5), "1.234,50");
}

TEST(FormatTest, MalformedFormatsAreReported) {
    // Just one argument is passed, so {1} is already out of range.
    for (const char* bad : {"{", "}", "a}b", "{0", "{a}", "{}", "{1}", "{-1}", "{0:{x}}", "{0,}", "{0,abc}",
                            "{0 x}", "{99999999}", "{0,99999999}"}) {
        EXPECT_THROW(Format(bad, 1), std::invalid_argument) << bad;
        auto result = TryFormat(bad, 1);
        EXPECT_FALSE(result.ok()) << bad;
        EXPECT_NE(result.error().find("Format"), std::string::npos) << result.error();
    }
    EXPECT_THROW(Format("{0:D2}", 1.5), std::invalid_argument);
    EXPECT_EQ(TryFormat("{0}!", "ok").value_or(""), "ok!");
}

}  // namespace
}  // namespace engine
