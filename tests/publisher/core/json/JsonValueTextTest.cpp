// Single values read from their text: floating-point numbers in every number style of the
// invariant culture.

#include "publisher/core/json/JsonValueText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace Mirelo {
namespace {

TEST(JsonValueTextTest, FloatsReadInAnyInvariantNumberStyle) {
    struct Case {
        const char* text;
        std::optional<double> value;  // none: refused
    };
    // Group commas are dropped without checking the group size, so 1,2,3 reads as 123, but a comma
    // before the first digit or after the point is refused. A sign may stand on one side, or
    // parentheses mean minus, and two signs are refused. A blank right after a sign is refused,
    // yet allowed after the currency sign.
    const Case cases[] = {
        {"1.5", 1.5},
        {"-2", -2.0},
        {"+3.25", 3.25},
        {"  4  ", 4.0},
        {"1,234.5", 1234.5},
        {"1,2,3", 123.0},
        {"(5)", -5.0},
        {"5-", -5.0},
        {"6+", 6.0},
        {"\xC2\xA4" "7.5", 7.5},
        {"8 \xC2\xA4", 8.0},
        {"-\xC2\xA4 9", -9.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"2.5E-1", 0.25},
        {"1e+2", 100.0},
        // refused
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1.2.3", std::nullopt},
        {",5", std::nullopt},
        {"1.5,0", std::nullopt},
        {"- 5", std::nullopt},
        {"(5", std::nullopt},
        {"-5-", std::nullopt},
        {"--5", std::nullopt},
        {"1e", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const Case& c : cases) {
        // The start value equals no expected result, so a refused text that still wrote to the
        // output would be noticed.
        double parsed = -42.0;
        const bool ok = JsonValueText::ParseFloating(c.text, parsed);
        EXPECT_EQ(ok, c.value.has_value()) << '"' << c.text << '"';
        if (ok && c.value) {
            EXPECT_DOUBLE_EQ(parsed, *c.value) << c.text;
        } else if (!ok) {
            EXPECT_EQ(parsed, -42.0) << "a refused text changed the value: " << c.text;
        }
    }

    float single = 0;
    EXPECT_TRUE(JsonValueText::ParseFloating("1,000.25", single));
    EXPECT_FLOAT_EQ(single, 1000.25f);
    // The range is that of the target type: 1e39 would fit a double but exceeds the largest float,
    // about 3.4e38. Infinity is accepted by its full name, unlike the short inf above.
    EXPECT_FALSE(JsonValueText::ParseFloating("1e39", single));
    EXPECT_TRUE(JsonValueText::ParseFloating("-Infinity", single));
    EXPECT_TRUE(std::isinf(single));
}

}  // namespace
}  // namespace Mirelo
