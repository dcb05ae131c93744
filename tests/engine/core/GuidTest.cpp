/*
 * Checks how Guid makes, prints and reads identifiers. New ones are inspected as text, character
 * by character, and then parsed back into equal values. Parse accepts several spellings of the
 * same value but reports failure for malformed text, and printing always uses one lower-case form
 * with hyphens.
 */
#include "engine/core/Guid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace engine {
namespace {

TEST(GuidTest, NewGuidIsVersion4InLowerCaseGroups) {
    std::set<std::string> seen;
    for (int i = 0; i < 500; ++i) {
        const std::string text = Guid::NewGuid().ToString();
        // Asserted, not just expected, because the checks below index into fixed positions of the
        // text.
        ASSERT_EQ(text.size(), 36u);
        for (std::size_t c = 0; c < text.size(); ++c) {
            if (c == 8 || c == 13 || c == 18 || c == 23) {
                ASSERT_EQ(text[c], '-') << text;
            } else {
                ASSERT_TRUE((text[c] >= '0' && text[c] <= '9') || (text[c] >= 'a' && text[c] <= 'f')) << text;
            }
        }
        // Position 14 opens the third group and holds the version digit. Position 19 opens the
        // fourth, where the variant bits allow just 8, 9, a or b.
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 500u);
}

TEST(GuidTest, ParseRoundTripsAndRejectsMalformedText) {
    const Guid guid = Guid::NewGuid();
    auto parsed = Guid::Parse(guid.ToString());
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(*parsed, guid);

    auto upper = Guid::Parse("{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}");
    ASSERT_TRUE(upper.ok());
    EXPECT_EQ(upper->ToString(), "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    // The same value without braces and hyphens. On failure value_or supplies an empty Guid, so
    // the comparison fails instead of reading a missing result.
    EXPECT_EQ(Guid::Parse("0a1b2c3d4e5f4a6b8c7d9e0f1a2b3c4d").value_or(Guid{}), *upper);

    // In order: empty text, one digit short, one digit too many, a wrong separator, a character
    // that is not hexadecimal, and an opening brace without its closing one.
    for (const char* bad : {"", "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4", "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4dd",
                            "0a1b2c3d+4e5f-4a6b-8c7d-9e0f1a2b3c4d", "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3cxd",
                            "{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"}) {
        EXPECT_FALSE(Guid::Parse(bad).ok()) << bad;
    }
    EXPECT_TRUE(Guid::Empty().IsEmpty());
    EXPECT_EQ(Guid::Empty().ToString(), "00000000-0000-0000-0000-000000000000");
}

}  // namespace
}  // namespace engine
