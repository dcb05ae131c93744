/*
 * Exercises culture lookup, the switchable current culture, letter case mapping, and date and time
 * text in both directions. Date cases start from fixed field values, format them and parse the
 * text back, either with a culture passed in or with the current one as the default. The current
 * culture is shared state that outlives a single call, so a test that changes it puts the
 * invariant one back, by hand or through a ScopedCulture that restores it when its block ends.
 */
#include "engine/text/Culture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/text/DateTimeText.h"

namespace engine {
namespace {

TEST(CultureTest, FindAndSetCurrentByName) {
    // Lookup ignores letter case, so this spelling must find the same culture as "de-DE".
    ASSERT_NE(Culture::Find("DE-de"), nullptr);
    EXPECT_EQ(Culture::Find("de-DE")->decimalSeparator, ",");
    // The empty name stands for the invariant culture and yields that very object, while an
    // unknown name yields null.
    EXPECT_EQ(Culture::Find(""), &Culture::Invariant());
    EXPECT_EQ(Culture::Find("xx-XX"), nullptr);

    EXPECT_TRUE(Culture::Current().IsInvariant());
    EXPECT_FALSE(Culture::SetCurrent("xx-XX"));
    EXPECT_TRUE(Culture::Current().IsInvariant());
    ASSERT_TRUE(Culture::SetCurrent("fr-FR"));
    EXPECT_EQ(Culture::Current().name, "fr-FR");
    // Back to invariant by hand, because the scope below restores whatever was current when it
    // began.
    Culture::SetCurrent(Culture::Invariant());
    {
        ScopedCulture scope(*Culture::Find("de-DE"));
        EXPECT_EQ(Culture::Current().name, "de-DE");
    }
    EXPECT_TRUE(Culture::Current().IsInvariant());
}

TEST(CultureTest, LetterCaseCoversAsciiAndLatin1) {
    const Culture& c = Culture::Invariant();
    EXPECT_EQ(c.ToUpper("straße äöü é x1"), "STRAßE ÄÖÜ É X1");
    // × (U+00D7) and ÷ (U+00F7) lie 0x20 apart, just like the letter pairs around them, so a plain
    // offset would turn one into the other.
    EXPECT_EQ(c.ToLower("ÀÉ ABC ×÷"), "àé abc ×÷");
    EXPECT_EQ(c.ToUpper("日本"), "日本");
    EXPECT_EQ(ToLower("MiXeD"), "mixed");
}

TEST(DateTimeTextTest, GeneralFormInEachCultureReadsBack) {
    const DateTimeFields when{2024, 3, 9, 7, 5, 3, 0};
    struct Case {
        const char* culture;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{"", "03/09/2024 07:05:03"},
                                            {"de-DE", "09.03.2024 07:05:03"},
                                            {"fr-FR", "09/03/2024 07:05:03"}}) {
        const Culture& culture = *Culture::Find(c.culture);
        EXPECT_EQ(FormatDateTime(when, culture), c.text);
        auto back = ParseDateTime(c.text, culture);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, when);
    }
    // The current culture is the default.
    ScopedCulture german(*Culture::Find("de-DE"));
    EXPECT_EQ(FormatDateTime(when), "09.03.2024 07:05:03");
}

TEST(DateTimeTextTest, ParsingAcceptsShortFieldsAndRejectsImpossibleDates) {
    const Culture& inv = Culture::Invariant();
    const Culture& de = *Culture::Find("de-DE");
    // A failed parse falls back to default fields, which then show up as a mismatch.
    EXPECT_EQ(ParseDateTime(" 3/9/2024 7:05:03 ", inv).value_or({}), (DateTimeFields{2024, 3, 9, 7, 5, 3, 0}));
    EXPECT_EQ(ParseDateTime("03/09/2024", inv).value_or({}), (DateTimeFields{2024, 3, 9, 0, 0, 0, 0}));
    EXPECT_TRUE(ParseDateTime("29.02.2024 12:00:00", de).ok());
    for (const char* bad : {"", "13/01/2024 00:00:00", "02/30/2024 00:00:00", "01/01/2024 24:00:00",
                            "01/01/2024 10:60:00", "01/01/2024 10:00:00 PM", "01.01.2024 10:00:00", "tomorrow",
                            "01/01/99999 00:00:00"}) {
        EXPECT_FALSE(ParseDateTime(bad, inv).ok()) << bad;
    }
    EXPECT_FALSE(ParseDateTime("29.02.2023 12:00:00", de).ok());  // not a leap year
    EXPECT_FALSE(ParseDateTime("09/03/2024 07:05:03", de).ok());
}

TEST(DateTimeTextTest, ExactPatterns) {
    // The last field counts ten-millionths of a second: 1234567 prints as .123 with fff and reads
    // back from .1234567 with fffffff.
    const DateTimeFields when{2024, 12, 31, 23, 59, 58, 1234567};
    EXPECT_EQ(FormatDateTime(when, "yyyy-MM-dd HH:mm:ss", Culture::Invariant()), "2024-12-31 23:59:58");
    EXPECT_EQ(FormatDateTime(when, "yyyy-MM-ddTHH:mm:ss.fff", Culture::Invariant()), "2024-12-31T23:59:58.123");
    // The slash stands for the culture's date separator, here a dot, while quoted or backslashed
    // characters are copied as they are.
    EXPECT_EQ(FormatDateTime(when, "d/M/yy 'at' H\\h", *Culture::Find("de-DE")), "31.12.24 at 23h");

    auto parsed = ParseDateTimeExact("2024-12-31 23:59:58", "yyyy-MM-dd HH:mm:ss", Culture::Invariant());
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(parsed->day, 31);
    auto fraction = ParseDateTimeExact("2024-12-31T23:59:58.1234567", "yyyy-MM-ddTHH:mm:ss.fffffff", Culture::Invariant());
    ASSERT_TRUE(fraction.ok()) << fraction.error();
    EXPECT_EQ(*fraction, when);
    EXPECT_FALSE(ParseDateTimeExact("2024-1-31 23:59:58", "yyyy-MM-dd HH:mm:ss", Culture::Invariant()).ok());
    // Exact parsing fills in no missing seconds, unlike the date-only text above, which becomes
    // midnight.
    EXPECT_FALSE(ParseDateTimeExact("2024-01-31 23:59", "yyyy-MM-dd HH:mm:ss", Culture::Invariant()).ok());
    // A pattern that isn't supported throws, whereas text that doesn't fit its pattern comes back
    // as a failed result.
    EXPECT_THROW(FormatDateTime(when, "dd MMM yyyy"), std::invalid_argument);
}

}  // namespace
}  // namespace engine
