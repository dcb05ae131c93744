/*
 * Parses JSON text into a property tree and writes trees back, checking the exact text, the value
 * kinds and the error messages. Objects and lists both become trees, with lists using their
 * indexes as keys, so a path such as o/k/0/a reaches through either. Malformed text raises from
 * the plain parse call even with the exception switch off, while TryParse returns a failed result.
 * Refusals by the tree itself, such as duplicate keys, follow the switch: logged and skipped, or
 * raised.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>

#include "engine/log/Debug.h"
#include "publisher/core/json/Json.h"
#include "publisher/core/utilities/Exceptions.h"

namespace Mirelo {
namespace {

// Refusals are logged, not raised, unless a test asks otherwise.
class JsonTextTest : public ::testing::Test {
protected:
    void SetUp() override { Exceptions::SetThrowExceptions(false); }
    // Some tests switch exceptions on and leave them so; resetting here keeps the process-wide
    // switch from reaching tests of other fixtures.
    void TearDown() override { Exceptions::SetThrowExceptions(false); }
    engine::LogCapture log;
};

// Looks up a value by its path and gives access to its JSON kind. The cast throws if the property
// is not a JsonProperty. The result refers to an object held by the tree, so the tree must stay
// alive while it is used.
const JsonProperty& JsonAt(const PropertyTree& tree, std::string_view key) {
    auto property = tree.GetProperty(key);
    EXPECT_TRUE(property) << key;
    return dynamic_cast<const JsonProperty&>(*property);
}

TEST_F(JsonTextTest, AListOfNumbersIsSequentialAndWrittenBackExactly) {
    auto tree = Json::GetPropertyTreeFromJson(" [ 1 , 2 ] ");
    EXPECT_TRUE(tree->HasSequentialLayout);
    EXPECT_EQ(JsonAt(*tree, "0").ObjectType(), JsonObjectType::Number);
    // Numbers are held as their source text, so writing them back involves no conversion or
    // rounding.
    EXPECT_EQ(JsonAt(*tree, "1").Value(), "2");
    EXPECT_EQ(Json::GetJsonFromPropertyTree(*tree), "[1,2]");
}

TEST_F(JsonTextTest, ValuesKeepTheirKindAndRoundTrip) {
    // The plain values stand before the nested ones because the writer puts them out in that
    // order; mixed differently, this text would not come back identical. The empty list and the
    // empty object differ only by the sequential flag, which decides between [] and {}.
    const std::string text =
        R"({"s":"x\"y","n":-1.5e3,"t":true,"f":false,"z":null,"o":{"k":[{"a":1},[]]},"e":{}})";
    auto tree = Json::GetPropertyTreeFromJson(text);
    EXPECT_EQ(JsonAt(*tree, "s").Value(), "x\"y");
    EXPECT_EQ(JsonAt(*tree, "s").ObjectType(), JsonObjectType::String);
    EXPECT_EQ(JsonAt(*tree, "n").ObjectType(), JsonObjectType::Number);
    EXPECT_EQ(JsonAt(*tree, "t").ObjectType(), JsonObjectType::Boolean);
    EXPECT_EQ(JsonAt(*tree, "z").ObjectType(), JsonObjectType::Null);
    EXPECT_EQ(JsonAt(*tree, "o/k/0/a").Value(), "1");
    EXPECT_TRUE(tree->GetPropertyTree("o/k/1")->HasSequentialLayout);
    EXPECT_EQ(Json::GetJsonFromPropertyTree(*tree), text);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(JsonTextTest, PropertiesAreWrittenBeforeSubTrees) {
    PropertyTree tree;
    // The child is added first and still comes out last: properties and sub-trees are kept apart,
    // so their relative order is not preserved.
    tree.AddPropertyTree("child", std::make_shared<PropertyTree>());
    tree.AddProperty("name", "v");
    EXPECT_EQ(Json::GetJsonFromPropertyTree(tree), R"({"name":"v","child":{}})");
}

TEST_F(JsonTextTest, TokensThatAreNotNumbersAreKeptAsQuotedTextWithAnError) {
    for (const char* token : {"1e+", "-", "01", "1."}) {
        // The capture is emptied for each token, otherwise the count of one error per token would
        // include earlier rounds.
        log.Clear();
        auto tree = Json::GetPropertyTreeFromJson(std::string("[") + token + "]");
        EXPECT_EQ(JsonAt(*tree, "0").ObjectType(), JsonObjectType::String) << token;
        // Quoting keeps the output valid JSON: [01] is read as text and written as ["01"], not put
        // out again as a broken number.
        EXPECT_EQ(Json::GetJsonFromPropertyTree(*tree), std::string("[\"") + token + "\"]");
        EXPECT_EQ(log.Count(engine::LogType::Error, std::string("The value ") + token +
                                                        " is not a proper unescaped value in JSON. This will throw "
                                                        "exceptions in future updates"),
                  1)
            << token;
    }
}

TEST_F(JsonTextTest, ValidNumbersFollowTheJsonGrammar) {
    for (const char* good : {"0", "-0", "12", "1.5", "-0.25e-3", "1E+9", "3e7"})
        EXPECT_TRUE(JsonParser::IsValidJsonNumber(good)) << good;
    // The check covers the whole text, so a trailing blank already refuses it. Blanks around a
    // number are for the parser to remove first.
    for (const char* bad : {"", "+1", "01", "1.", ".5", "1e", "1e+", "--1", "1 ", "0x10", "NaN"})
        EXPECT_FALSE(JsonParser::IsValidJsonNumber(bad)) << bad;
}

TEST_F(JsonTextTest, EscapesDecodeToUtf8) {
    // The pair d83d de00 joins into one character: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, four
    // bytes in UTF-8. Decoding the halves separately would give two invalid sequences.
    auto tree = Json::GetPropertyTreeFromJson(R"(["\"\\\/\b\f\n\r\t", "\u00e9\u20ac", "\ud83d\ude00", "\ud800"])");
    EXPECT_EQ(tree->GetProperty("0")->Value(), "\"\\/\b\f\n\r\t");
    EXPECT_EQ(tree->GetProperty("1")->Value(), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(tree->GetProperty("2")->Value(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(tree->GetProperty("3")->Value(), "\xEF\xBF\xBD");  // a lone half becomes U+FFFD
}

TEST_F(JsonTextTest, EscapingTable) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    // Besides quotes, backslashes and control characters, invisible and formatting characters are
    // escaped. Several rows sit on the edge of a range: U+0604 is escaped, while its neighbour
    // U+0605 is copied. The zero character is built with a length, since a plain literal would end
    // at it, and one literal is split so that the b is not taken as a further hex digit.
    const Case cases[] = {
        {"a\"b\\c", "a\\\"b\\\\c"},
        {"\b\n\t\f\r", "\\b\\n\\t\\f\\r"},
        {"\v", "\\u000b"},
        {std::string(1, '\0'), "\\u0000"},
        {"\x1f", "\\u001f"},
        {"/", "/"},
        {"\x7f", "\\u007f"},
        {"\xC2\x9F", "\\u009f"},                    // U+009F
        {"\xC2\xAD", "\\u00ad"},                    // soft hyphen
        {"\xD8\x80\xD8\x84\xD8\x85", "\\u0600\\u0604\xD8\x85"},
        {"\xDC\x8F", "\\u070f"},
        {"\xE1\x9E\xB4\xE1\x9E\xB5", "\\u17b4\\u17b5"},
        {"\xE2\x80\x8C\xE2\x80\x8F", "\\u200c\\u200f"},
        {"\xE2\x80\xA8", "\\u2028"},                // line separator
        {"\xE2\x80\xAF", "\\u202f"},
        {"\xE2\x81\xA0\xE2\x81\xAF", "\\u2060\\u206f"},
        {"\xEF\xBB\xBF", "\\ufeff"},
        {"\xEF\xBF\xB0\xEF\xBF\xBF", "\\ufff0\\uffff"},
        {"\xC3\xA9\xF0\x9F\x98\x80", "\xC3\xA9\xF0\x9F\x98\x80"},  // other text is copied
        {"a\xFF" "b", "a\\ufffdb"},                 // bytes that are not UTF-8
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Json::Escape(c.text), c.escaped) << c.escaped;
    // Enquote adds the outer quotes and nothing else, so text with special characters has to go
    // through Escape first.
    EXPECT_EQ(Json::Enquote("a\"b"), "\"a\"b\"");
}

TEST_F(JsonTextTest, MalformedInputTable) {
    struct Case {
        const char* text;
        std::string message;
    };
    // Positions count from zero: in {"a" 1} the 1 is character 5. The quoted excerpt starts ten
    // characters earlier, or at the beginning of the text, so an error at 13 shows the text from
    // character 3. Errors inside an escape sequence name the sequence and carry no position.
    const Case cases[] = {
        {R"({"a" 1})",
         "JSON error at '5' '{\"a\" 1}': Read a '1' character, but because currently not parsing neither key, nor "
         "value, this is not allowed."},
        {R"({:1})", "JSON error at '1' '{:1}': Read a ':' character, but there is no key before it."},
        {R"([1:2])", "JSON error at '2' '[1:2]': Read a ':' character, but there is no key before it."},
        {R"([tru"e"])",
         "JSON error at '4' '[tru\"e\"]': Read a '\"' character, but currently parsing unenquoted value, this is not "
         "allowed!"},
        {R"({"a":1 {}})",
         "JSON error at '7' '{\"a\":1 {}}': Read a '{' character, but because currently not parsing neither key, "
         "nor value, this is not allowed."},
        {R"({"a",1})",
         "JSON error at '4' '{\"a\",1}': Read a ',' character, but because currently not parsing neither key, nor "
         "value, this is not allowed."},
        {R"([1 "x"])",
         "JSON error at '3' '[1 \"x\"]': Read a '\"' character, but because currently not parsing neither key, "
         "nor value, this is not allowed."},
        // Unclosed text after a number once replaced the number and was written back unquoted.
        {R"({"a":[2.5e-3 "\"x)",
         "JSON error at '13' '\":[2.5e-3 \"\\\"x': Read a '\"' character, but because currently not parsing "
         "neither key, nor value, this is not allowed."},
        {"x", "JSON error at '0' 'x': Read a 'x' character, but because currently not parsing neither key, nor "
              "value, this is not allowed."},
        {R"(["\q"])", "The incoming character 'q' (113) is not a valid escaped character!"},
        {R"(["\u12G4"])", "The incoming unicode sequence '0x12G4' can not be parsed to an integer!"},
        {R"(["\u12)", "The incoming unicode sequence '0x12' can not be parsed to an integer!"},
    };
    for (const Case& c : cases) {
        try {
            Json::GetPropertyTreeFromJson(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const InvalidJsonFormatException& e) {
            EXPECT_EQ(e.what(), c.message) << c.text;
        }
        // The same text goes through the second entry point, which has to report the failure as a
        // result and let no exception out.
        auto result = JsonParser::TryParse(c.text);
        EXPECT_FALSE(result.ok()) << c.text;
    }
}

TEST_F(JsonTextTest, ErrorSnippetIsClippedToThirtyCharactersFromTenBefore) {
    const std::string text = R"({"aaaaaaaaaaaaaaaa":1 2, "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb":0})";
    auto result = JsonParser::TryParse(text);
    ASSERT_FALSE(result.ok());
    // The position is that of the stray 2, two characters after the 1, because the error arises
    // when the second value begins.
    const std::size_t at = text.find("1 2") + 2;
    EXPECT_EQ(result.error(), "JSON error at '" + std::to_string(at) + "' '" + text.substr(at - 10, 30) +
                                  "': Read a '2' character, but because currently not parsing neither key, nor "
                                  "value, this is not allowed.");
}

TEST_F(JsonTextTest, TruncatedTextEndsItsLevelsWithoutError) {
    // The end of the text closes whatever levels are open, and the unfinished token true is still
    // stored. Callers therefore can't take a successful parse as proof that the text was complete.
    auto tree = Json::GetPropertyTreeFromJson(R"({"a":1,"b":{"c":[true)");
    EXPECT_EQ(tree->GetProperty("a")->Value(), "1");
    EXPECT_EQ(tree->GetProperty("b/c/0")->Value(), "true");
    EXPECT_EQ(Json::GetPropertyTreeFromJson("")->Properties().size(), 0u);
    EXPECT_EQ(Json::GetPropertyTreeFromJson("  \n")->PropertyTrees().size(), 0u);
}

TEST_F(JsonTextTest, DuplicateKeysKeepTheFirstWhenLoggedAndRaiseOtherwise) {
    auto tree = Json::GetPropertyTreeFromJson(R"({"a":1,"a":2,"t":{},"t":{"x":1}})");
    EXPECT_EQ(tree->GetProperty("a")->Value(), "1");
    // The second t is dropped with its contents, not merged into the first one.
    EXPECT_FALSE(tree->GetPropertyTree("t")->ContainsKey("x"));
    EXPECT_EQ(log.Count(engine::LogType::Error, "A property with the same key 'a' already exists"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Error, "A property tree with the same key 't' already exists"), 1);

    Exceptions::SetThrowExceptions(true);
    EXPECT_THROW(Json::GetPropertyTreeFromJson(R"({"a":1,"a":2})"), ArgumentException);
    // TryParse turns the raised duplicate error into a failed result too, so with the switch on
    // its callers need no handler for this case.
    EXPECT_FALSE(JsonParser::TryParse(R"({"a":1,"a":2})").ok());
}

TEST_F(JsonTextTest, KeysThatAreNotUtf8AreRefusedRatherThanMerged) {
    // Two keys that differ only in broken bytes, beside a proper one; lists have no keys to check.
    PropertyTree tree;
    tree.AddProperty("k\xff", std::make_shared<JsonProperty>("1", JsonObjectType::Number));
    tree.AddProperty("k\xfe", std::make_shared<JsonProperty>("2", JsonObjectType::Number));
    tree.AddProperty("ok", std::make_shared<JsonProperty>("3", JsonObjectType::Number));
    tree.AddPropertyTree("t\xc3", std::make_shared<PropertyTree>());
    const std::string text = JsonTextWriter::Write(tree);
    // If broken bytes were replaced, as in values, both k keys would become the same text and the
    // object would hold a duplicate. Leaving the entries out keeps the output parsable, at the
    // price of their data.
    EXPECT_EQ(text, R"({"ok":3})");
    // Two properties and one sub-tree are refused, each with its own entry.
    EXPECT_EQ(log.Count(engine::LogType::Error, "is not valid UTF-8 text"), 3);
    ASSERT_TRUE(JsonParser::TryParse(text).ok());

    const std::map<std::string, int> map{{"a\x80", 1}, {"a\x81", 2}, {"b", 3}};
    EXPECT_EQ(Json::SerializeToString(map), R"({"b":3})");

    Exceptions::SetThrowExceptions(true);
    EXPECT_THROW(JsonTextWriter::Write(tree), ArgumentException);
}

TEST_F(JsonTextTest, PartsOfAReadDocumentOutliveItsRootOnAnyThread) {
    PropertyPtr kept;
    PropertyTreePtr list;
    {
        // The long text does not fit the small buffer inside a string, so a value pointing into
        // freed memory of the document would have a chance to show.
        auto tree = JsonParser::Parse(R"({"a":[1,{"b":"x\"y"},"two"],"c":"a text too long to be stored inline"})");
        kept = tree->GetProperty("c");
        list = tree->GetPropertyTree("a");
    }
    EXPECT_EQ(kept->Value(), "a text too long to be stored inline");
    EXPECT_EQ(list->GetProperty("1/b")->Value(), "x\"y");
    EXPECT_EQ(list->GetProperty("2")->Value(), "two");
    // Indexes are matched as text, not as numbers: "02" is not the key "2".
    EXPECT_EQ(list->GetProperty("02"), nullptr);
    EXPECT_EQ(list->GetProperty("3"), nullptr);
    // A list keeps finding its elements by index after one is taken out.
    EXPECT_TRUE(list->RemoveProperty("0"));
    // Removal does not renumber the rest, so the third element stays under 2 and the key 0 is left
    // vacant.
    EXPECT_EQ(list->GetProperty("2")->Value(), "two");
    // Letting go of the list on another thread must not disturb the value still held here, though
    // both came from the same document.
    std::thread([&] { list.reset(); }).join();
    EXPECT_EQ(kept->Value(), "a text too long to be stored inline");
}

TEST_F(JsonTextTest, DeepNestingIsRefusedWithAnErrorNotACrash) {
    JsonParseLimits limits;
    limits.maxDepth = 64;
    // The limit is inclusive: 64 open levels pass and the 65th is refused.
    const std::string fits = std::string(64, '[') + std::string(64, ']');
    EXPECT_TRUE(JsonParser::TryParse(fits, limits).ok());
    const std::string tooDeep = std::string(65, '[') + std::string(65, ']');
    auto refused = JsonParser::TryParse(tooDeep, limits);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("nests deeper than 64 levels"), std::string::npos);

    // Far past any stack: the default limit refuses it, and an unclosed one as well.
    EXPECT_FALSE(JsonParser::TryParse(std::string(1'000'000, '[')).ok());
    std::string objects;
    for (int i = 0; i < 100'000; ++i) objects += "{\"a\":";
    EXPECT_FALSE(JsonParser::TryParse(objects).ok());
}

TEST_F(JsonTextTest, OversizedInputIsRefused) {
    JsonParseLimits limits;
    limits.maxBytes = 8;
    // This text has 7 bytes and fits the limit of 8; the next one has 9. The size is counted in
    // bytes, not in characters.
    EXPECT_TRUE(JsonParser::TryParse("[1,2,3]", limits).ok());
    auto refused = JsonParser::TryParse("[1,2,3,4]", limits);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "The JSON text is 9 bytes long, more than the 8 bytes allowed.");
}

TEST_F(JsonTextTest, PrettyPrinting) {
    EXPECT_EQ(Json::GetJsonFromPropertyTree(*Json::GetPropertyTreeFromJson(R"({"a":[1,{}],"b:{,}":"x\"}"})"), true),
              "{\n\t\"b:{,}\": \"x\\\"}\",\n\t\"a\": [\n\t\t1,\n\t\t{\n\t\t\t\n\t\t}\n\t]\n}");
    EXPECT_EQ(JsonTextWriter::PrettyPrintJson("{}"), "{\n\t\n}");
    // The text ends in an escaped backslash, so the quote after it closes the string. Looking just
    // one character back would take that quote for an escaped one and miss the comma.
    EXPECT_EQ(JsonTextWriter::PrettyPrintJson(R"(["a\\",1])"), "[\n\t\"a\\\\\",\n\t1\n]");
}

}  // namespace
}  // namespace Mirelo
