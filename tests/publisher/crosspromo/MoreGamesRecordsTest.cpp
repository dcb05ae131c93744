// The records a source of more-games data carries per app: its store targets and its tracking
// calls, read from and written to JSON under their field names.
#include <gtest/gtest.h>

#include <string>

#include "publisher/core/json/Json.h"
#include "publisher/crosspromo/CrossPromoAnalytics.h"
#include "publisher/crosspromo/CrossPromoClickTarget.h"

namespace Mirelo::CrossPromo {
namespace {

// Reads a record with all five stores filled in differently, then writes it out again and compares
// the text.
TEST(MoreGamesRecordsTest, StoreTargetsReadEveryStoreAndWriteBackTheSameText) {
    // The fields stand in the order the writer uses, without spaces, because the result is
    // compared character by character.
    const std::string text =
        R"({"appStore":{"url":"https://apps.example/app1","useDefaultPage":true,"appleId":"123","productPageId":"p7"},)"
        R"("web":{"url":"https://example.com/game"},)"
        R"("googlePlay":{"url":"","useDefaultPage":false,"bundleId":"com.vandrel.colorsort","utmSource":"holeio"},)"
        R"("amazonStore":{"url":"https://amazon.example/x","useDefaultPage":true,"bundleId":"com.vandrel.a","utmSource":""},)"
        R"("samsungStore":{"url":"","useDefaultPage":false,"bundleId":"com.vandrel.s","utmSource":"s"}})";
    auto target = Json::DeserializeFromString<CrossPromoClickTarget>(text);
    ASSERT_TRUE(target.has_value());
    EXPECT_TRUE(target->appStore.useDefaultPage);
    EXPECT_EQ(target->appStore.productPageId, "p7");
    EXPECT_EQ(target->web.url, "https://example.com/game");
    EXPECT_EQ(target->googlePlay.bundleId, "com.vandrel.colorsort");
    EXPECT_EQ(target->googlePlay.utmSource, "holeio");
    EXPECT_EQ(target->amazonStore.url, "https://amazon.example/x");
    EXPECT_EQ(target->samsungStore.bundleId, "com.vandrel.s");
    // Equality pins the field names and their order, and also that empty strings and false values
    // are written out instead of being left out.
    EXPECT_EQ(Json::SerializeToString(*target), text);

    // Stores a source leaves out keep their defaults.
    auto partial = Json::DeserializeFromString<CrossPromoClickTarget>(R"({"web":{"url":"https://w"}})");
    ASSERT_TRUE(partial.has_value());
    // The one store that is given is read normally. The others are left as empty strings and
    // false, so callers need no check for a missing store.
    EXPECT_EQ(partial->web.url, "https://w");
    EXPECT_TRUE(partial->googlePlay.bundleId.empty());
    EXPECT_FALSE(partial->appStore.useDefaultPage);
}

// Order matters for a list of calls, so the click list has two entries that differ in both address
// and method.
TEST(MoreGamesRecordsTest, AnalyticsKeepTheirCallsInOrder) {
    const std::string text = R"({"onClick":[{"uri":"https://t/c1","method":"GET"},{"uri":"https://t/c2","method":"POST"}],)"
                             R"("onImpression":[{"uri":"https://t/i","method":"GET"}]})";
    auto analytics = Json::DeserializeFromString<CrossPromoAnalytics>(text);
    ASSERT_TRUE(analytics.has_value());
    ASSERT_EQ(analytics->onClick.size(), 2u);
    // Checking the second entry catches a reader that swaps the calls or keeps just the first.
    EXPECT_EQ(analytics->onClick[1].uri, "https://t/c2");
    EXPECT_EQ(analytics->onClick[1].method, "POST");
    ASSERT_EQ(analytics->onImpression.size(), 1u);
    // Writing back gives both lists under their own names, with the calls in the order they were
    // read.
    EXPECT_EQ(Json::SerializeToString(*analytics), text);
}

}  // namespace
}  // namespace Mirelo::CrossPromo
