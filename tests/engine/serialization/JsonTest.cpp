/*
 * Pins down how JSON text is parsed and dumped: the limits on nesting and size, the error messages
 * for bad input, and the exact form of the output. Parsing reports failure through a Result, so
 * the tests check ok() before they touch the value.
 */
#include "engine/serialization/Json.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

TEST(JsonTest, DeepNestingIsRefusedBeforeParsing) {
    const std::string deep(100000, '[');
    Result<JsonNode> parsed = Json::Parse(deep);
    ASSERT_FALSE(parsed.ok());
    EXPECT_NE(parsed.error().find("nesting"), std::string::npos) << parsed.error();

    // Exactly at the limit is fine; one more level is not.
    const std::string atLimit = std::string(64, '[') + std::string(64, ']');
    EXPECT_TRUE(Json::Parse(atLimit).ok());
    const std::string overLimit = std::string(65, '{') + "}";
    EXPECT_FALSE(Json::Parse(overLimit).ok());
}

TEST(JsonTest, BracketsInsideStringsDoNotCountAsNesting) {
    // The escaped quote in the middle must not end the string, or the braces after it would count
    // as nesting. Decoded, it holds 1000 + 1 + 1000 = 2001 characters.
    const std::string text = "[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]";
    Result<JsonNode> parsed = Json::Parse(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(parsed.value()[0].get<std::string>().size(), 2001u);
}

TEST(JsonTest, TextOverTheSizeLimitIsRefused) {
    // The two quotes bring the text to 8,388,610 bytes, two more than 8 MiB.
    const std::string big = "\"" + std::string(8u * 1024u * 1024u, 'a') + "\"";
    Result<JsonNode> parsed = Json::Parse(big);
    ASSERT_FALSE(parsed.ok());
    EXPECT_NE(parsed.error().find("over the limit"), std::string::npos) << parsed.error();

    JsonLimits small;
    // The limit is inclusive: "[1,2]" has 5 bytes and is refused, "[12]" has 4 and passes.
    small.maxBytes = 4;
    EXPECT_FALSE(Json::Parse("[1,2]", small).ok());
    EXPECT_TRUE(Json::Parse("[12]", small).ok());
}

TEST(JsonTest, MalformedTextGivesAMessageNotAnException) {
    const char* const cases[] = {"", "{", "[1,]", "{\"a\":}", "tru", "\"open", "{} {}", "{'a':1}", "\"\xff\"",
                                 "]", "[1 2]", "01", "NaN"};
    for (const char* text : cases) {
        Result<JsonNode> parsed = Json::Parse(text);
        EXPECT_FALSE(parsed.ok()) << "accepted: " << text;
        EXPECT_NE(parsed.error().find("malformed JSON"), std::string::npos) << parsed.error();
    }
}

TEST(JsonTest, DumpIsCompactOrderedAndWritesWholeDoublesWithoutFraction) {
    // Members come out in insertion order, not sorted, so z stays ahead of a.
    JsonNode node = JsonNode::object();
    node["z"] = 15.0;
    node["a"] = 0.1;
    node["m"] = -2.5e-7;
    node["big"] = 1e300;
    node["n"] = 3;
    node["list"] = {1.0, true, nullptr, "x\"y"};
    EXPECT_EQ(Json::Dump(node), R"({"z":15,"a":0.1,"m":-2.5e-07,"big":1e+300,"n":3,"list":[1,true,null,"x\"y"]})");
    // What the dump writes reads back as the same numbers.
    Result<JsonNode> back = Json::Parse(Json::Dump(node));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value()["a"].get<double>(), 0.1);
    EXPECT_EQ(back.value()["m"].get<double>(), -2.5e-7);
}

TEST(JsonTest, DumpNeverFailsOnBadUtf8) {
    JsonNode node = JsonNode::object();
    // 0xC3 opens a two-byte sequence that is cut short here, and 0xFF cannot occur in UTF-8. The
    // value literal is split because "\xffb" would be read as one longer hex escape.
    node["bad\xc3"] = std::string("a\xff" "b");
    std::string text;
    EXPECT_NO_THROW(text = Json::Dump(node));
    EXPECT_TRUE(Json::Parse(text).ok()) << text;
}

}  // namespace
}  // namespace engine
