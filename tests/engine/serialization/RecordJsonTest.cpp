/*
 * Exercises the conversion of plain records to JSON text and back, driven by the Fields method
 * that each record type supplies. One record holds a member of many field kinds, and a helper
 * fills it with distinctive values so that lost or overwritten members show up. The tests then
 * read good, partial, wrong-typed and out-of-range text into it. A member that does not fit costs
 * a warning or is clamped, while text that is no record at all fails the call.
 */
#include "engine/serialization/RecordJson.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/text/Culture.h"

namespace recordjson_test {

// The gap between 1 and 7 leaves values without a name, which the enum test relies on.
enum class Size { Small = 0, Normal = 1, Huge = 7 };
// Sits in the same namespace as Size so that argument-dependent lookup can find it. The table is
// static because the returned span only points at it.
inline std::span<const engine::EnumEntry> EnumNamesOf(Size) {
    static constexpr engine::EnumEntry names[] = {{"SMALL", 0}, {"NORMAL", 1}, {"HUGE", 7}};
    return names;
}

struct Item {
    std::string name;
    int count = 0;
    void Fields(engine::FieldVisitor& v) {
        v("name", name);
        v("count", count);
    }
};

// Has no Fields method, so it stands for a custom type that a plain record cannot express.
struct Opaque {
    int hidden = 5;
};

struct Everything {
    bool flag = false;
    int count = 0;
    std::int8_t tiny = 0;
    std::uint8_t byte = 0;
    std::uint64_t big = 0;
    float ratio = 0;
    double precise = 0;
    std::string label;
    Size size = Size::Small;
    engine::Vector2 v2;
    engine::Vector3 v3;
    engine::Vector4 v4;
    engine::Quaternion rotation;
    engine::Color tint;
    std::vector<int> numbers;
    std::vector<Item> items;
    Item main;
    engine::Ref<engine::Object> target;
    Opaque opaque;

    // The order of these calls sets the order of members in the written text, and the strings are
    // the JSON keys. A new member must be added here to be saved or read.
    void Fields(engine::FieldVisitor& v) {
        v("flag", flag);
        v("count", count);
        v("tiny", tiny);
        v("byte", byte);
        v("big", big);
        v("ratio", ratio);
        v("precise", precise);
        // The alias is a second key accepted on reading, so text with "title" fills label too.
        v("label", label, {.alias = "title"});
        v("size", size);
        v("v2", v2);
        v("v3", v3);
        v("v4", v4);
        v("rotation", rotation);
        v("tint", tint);
        v("numbers", numbers);
        v("items", items);
        v("main", main);
        v("target", target);
        v("opaque", opaque);
    }
};

// Values differ from the defaults, so a member that is skipped on reading cannot pass by accident.
// The target and opaque members are left alone since they are not written.
Everything Filled() {
    Everything e;
    e.flag = true;
    e.count = -42;
    e.tiny = -7;
    e.byte = 200;
    // The largest 64-bit value has no exact double, so it would change if it passed through one.
    e.big = std::numeric_limits<std::uint64_t>::max();
    e.ratio = 0.1f;
    e.precise = 1234.5678;
    e.label = "héllo \"q\"";
    e.size = Size::Huge;
    e.v2 = {1.5f, -2};
    e.v3 = {0.25f, 3, -1};
    e.v4 = {1, 2, 3, 4};
    e.rotation = {0, 0.70710677f, 0, 0.70710677f};
    e.tint = {1, 0.5f, 0.25f, 0.75f};
    e.numbers = {3, 1, 2};
    e.items = {{"a", 1}, {"b", 2}};
    e.main = {"main", 9};
    return e;
}

}  // namespace recordjson_test

namespace engine {
namespace {

using namespace recordjson_test;

TEST(RecordJsonTest, EveryFieldKindRoundTripsInDeclarationOrder) {
    const Everything original = Filled();
    const std::string text = RecordJson::ToText(original);
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // check.
    EXPECT_EQ(text.rfind(R"({"flag":true,"count":-42,"tiny":-7,"byte":200,"big":18446744073709551615,)", 0), 0u)
        << text;
    // A Ref and a custom type have no form in a plain record.
    EXPECT_EQ(text.find("target"), std::string::npos);
    EXPECT_EQ(text.find("opaque"), std::string::npos);

    Everything read;
    ASSERT_TRUE(RecordJson::FromText(text, read).ok());
    EXPECT_EQ(read.flag, original.flag);
    EXPECT_EQ(read.count, original.count);
    EXPECT_EQ(read.tiny, original.tiny);
    EXPECT_EQ(read.byte, original.byte);
    EXPECT_EQ(read.big, original.big);
    EXPECT_EQ(read.ratio, original.ratio);
    EXPECT_EQ(read.precise, original.precise);
    EXPECT_EQ(read.label, original.label);
    EXPECT_EQ(read.size, Size::Huge);
    EXPECT_EQ(read.v2, original.v2);
    EXPECT_EQ(read.v3, original.v3);
    EXPECT_EQ(read.v4.w, 4.0f);
    EXPECT_EQ(read.rotation.y, original.rotation.y);
    EXPECT_EQ(read.tint.a, 0.75f);
    EXPECT_EQ(read.numbers, original.numbers);
    ASSERT_EQ(read.items.size(), 2u);
    EXPECT_EQ(read.items[1].name, "b");
    EXPECT_EQ(read.items[1].count, 2);
    EXPECT_EQ(read.main.count, 9);
    // Writing the copy again covers the written members that are not compared one by one above.
    EXPECT_EQ(RecordJson::ToText(read), text);
}

TEST(RecordJsonTest, NumbersAreWrittenTheSameInEveryCulture) {
    Everything e;
    e.ratio = 0.1f;
    e.precise = 2.5;
    e.v2 = {1.25f, 3};
    std::string invariant = RecordJson::ToText(e);
    const Culture* german = Culture::Find("de-DE");
    ASSERT_NE(german, nullptr);
    // The German culture stays current until the end of the test, so the write and the read below
    // both run under it. It uses a decimal comma, which would turn 0.1 into 0,1 and break the
    // JSON.
    ScopedCulture scoped(*german);
    EXPECT_EQ(RecordJson::ToText(e), invariant);
    // The float is written in its own short form, not as the longer digits it gets when widened to
    // double.
    EXPECT_NE(invariant.find(R"("ratio":0.1,"precise":2.5)"), std::string::npos) << invariant;
    EXPECT_NE(invariant.find(R"("v2":{"x":1.25,"y":3})"), std::string::npos) << invariant;
    Everything read;
    ASSERT_TRUE(RecordJson::FromText(invariant, read).ok());
    EXPECT_EQ(read.ratio, 0.1f);
}

TEST(RecordJsonTest, MissingMembersKeepDefaultsAndUnknownOnesAreIgnored) {
    // Starting from a filled record shows that absent members keep the values already there, not
    // merely the type's defaults.
    Everything e = Filled();
    LogCapture log;
    ASSERT_TRUE(RecordJson::FromText(R"({"count": 5, "unknown": [1, 2], "title": "by alias"})", e).ok());
    EXPECT_EQ(e.count, 5);
    EXPECT_EQ(e.label, "by alias");
    EXPECT_TRUE(e.flag);
    EXPECT_EQ(e.items.size(), 2u);
    EXPECT_EQ(log.Count(LogType::Warning), 0);
}

TEST(RecordJsonTest, WrongTypedMembersAreSkippedWithAWarningNamingThem) {
    Everything e = Filled();
    LogCapture log;
    Result<void> r = RecordJson::FromText(
        R"({"flag": 1, "count": "many", "label": 3, "size": "GIANT", "v3": [1, 2, 3], "v2": {"x": "left", "y": 8},
            "numbers": {"a": 1}, "items": [{"name": 4, "count": 3}, 7], "main": "none", "precise": null, "tiny": 3})",
        e, {.origin = "save.json"});
    // A member of the wrong type does not fail the call; the rest of the record is still read.
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(e.flag);
    EXPECT_EQ(e.count, -42);
    EXPECT_EQ(e.size, Size::Huge);
    // A vector must be an object with named parts, so an array of three numbers is refused whole.
    EXPECT_EQ(e.v3, (Vector3{0.25f, 3, -1}));
    EXPECT_EQ(e.v2, (Vector2{1.5f, 8}));  // the good part of a half-bad vector is read
    EXPECT_EQ(e.numbers, (std::vector<int>{3, 1, 2}));
    ASSERT_EQ(e.items.size(), 2u);  // the list takes the array's length...
    EXPECT_EQ(e.items[0].count, 3);
    EXPECT_EQ(e.items[0].name, "a");  // ...and a bad element member keeps its value
    EXPECT_EQ(e.main.name, "main");
    EXPECT_EQ(e.precise, 1234.5678);
    EXPECT_EQ(e.tiny, 3);
    // The quotes belong to the search text, so "count" in quotes does not also match a longer path
    // that ends in count. Nested members are named by their full path.
    for (const char* member : {"\"flag\"", "\"count\"", "\"label\"", "\"size\"", "\"v3\"", "\"v2.x\"", "\"numbers\"",
                               "\"items[0].name\"", "\"items[1]\"", "\"main\"", "\"precise\""})
        EXPECT_EQ(log.Count(LogType::Warning, member), 1) << member;
    // Equals the length of the list above, so the members that were read properly, such as v2.y
    // and tiny, gave no warning.
    EXPECT_EQ(log.Count(LogType::Warning, "save.json"), 11);
}

TEST(RecordJsonTest, NumbersConvertToTheFieldTypeWithoutOverflow) {
    struct Case {
        const char* text;
        int count;
        std::int8_t tiny;
        std::uint8_t byte;
    };
    // Fractions are cut towards zero, so -2.9 becomes -2. Values outside the range stop at its
    // nearest end: 1000 becomes 127 in tiny and -5 becomes 0 in byte.
    const Case cases[] = {
        {R"({"count": 2.9, "tiny": -2.9, "byte": 1.5})", 2, -2, 1},
        {R"({"count": 1e20, "tiny": 1000, "byte": -5})", std::numeric_limits<int>::max(), 127, 0},
        {R"({"count": -1e20, "tiny": -1000, "byte": 18446744073709551615})", std::numeric_limits<int>::min(), -128,
         255},
    };
    for (const Case& c : cases) {
        // A new record per case keeps one row's results from hiding a member the next row failed
        // to set.
        Everything e;
        ASSERT_TRUE(RecordJson::FromText(c.text, e).ok()) << c.text;
        EXPECT_EQ(e.count, c.count) << c.text;
        EXPECT_EQ(e.tiny, c.tiny) << c.text;
        EXPECT_EQ(e.byte, c.byte) << c.text;
    }
}

TEST(RecordJsonTest, FloatsPastTheFloatRangeSaturateAndStayNumbers) {
    constexpr float kMax = std::numeric_limits<float>::max();
    Everything e;
    // The largest float is about 3.4e38, so the first three numbers exceed it on one side or the
    // other, while 1e300 fits the double member unchanged.
    ASSERT_TRUE(RecordJson::FromText(R"({"ratio": 1e39, "v2": {"x": -1e300, "y": 3.5e38}, "precise": 1e300})", e).ok());
    EXPECT_EQ(e.ratio, kMax);
    EXPECT_EQ(e.v2.x, -kMax);
    EXPECT_EQ(e.v2.y, kMax);
    EXPECT_EQ(e.precise, 1e300);

    // Saved and read again, the value is still the largest float, not null.
    const std::string text = RecordJson::ToText(e);
    // JSON has no number for infinity, so an overflowed float could not be saved as one.
    EXPECT_EQ(text.find("null"), std::string::npos) << text;
    Everything again;
    ASSERT_TRUE(RecordJson::FromText(text, again).ok());
    EXPECT_EQ(again.ratio, kMax);
    EXPECT_EQ(again.v2.x, -kMax);
}

TEST(RecordJsonTest, EnumsReadByNameOrNumberAndWriteUnnamedValuesAsNumbers) {
    Everything e;
    ASSERT_TRUE(RecordJson::FromText(R"({"size": "NORMAL"})", e).ok());
    EXPECT_EQ(e.size, Size::Normal);
    ASSERT_TRUE(RecordJson::FromText(R"({"size": 7})", e).ok());
    EXPECT_EQ(e.size, Size::Huge);
    // No table entry has the value 3, so the number itself is written and the value is not lost.
    e.size = static_cast<Size>(3);
    EXPECT_EQ(RecordJson::ToJson(e)["size"], 3);
}

TEST(RecordJsonTest, TextThatIsNotARecordFailsAndLeavesTheRecordAlone) {
    Everything e = Filled();
    // Three ways to be no record: valid JSON whose root is an array, an object cut off after a
    // key, and brackets nested far too deep.
    EXPECT_FALSE(RecordJson::FromText("[1, 2]", e).ok());
    EXPECT_FALSE(RecordJson::FromText("{\"count\": ", e).ok());
    EXPECT_FALSE(RecordJson::FromText(std::string(1000, '['), e).ok());
    EXPECT_EQ(e.count, -42);
}

TEST(RecordJsonTest, OverlongListsAreCut) {
    Everything e;
    LogCapture log;
    RecordJsonReadOptions options;
    options.maxListLength = 2;
    // Four elements against a limit of two: the first two are kept, the call still succeeds, and
    // the single warning gives the original length.
    ASSERT_TRUE(RecordJson::FromText(R"({"numbers": [1, 2, 3, 4]})", e, options).ok());
    EXPECT_EQ(e.numbers, (std::vector<int>{1, 2}));
    EXPECT_EQ(log.Count(LogType::Warning, "\"numbers\" has 4 elements"), 1);
}

}  // namespace
}  // namespace engine
