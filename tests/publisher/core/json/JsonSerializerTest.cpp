/*
 * Turns sample structs into JSON text and back, and pins both the exact output and the leniency of
 * reading. A struct takes part through a Fields template that hands its members to a visitor by
 * reference, so one listing serves both directions and sets the output order. Enums add a name
 * table, and tags such as AsString and Alias alter a single field. The tests run with exceptions
 * switched off, so refusals show up in the captured log, except where a test turns them on.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "publisher/core/json/Json.h"
#include "publisher/core/json/JsonHttpContent.h"
#include "publisher/core/utilities/Exceptions.h"

namespace Mirelo {

enum class Placement { Banner = 1, Interstitial = 2, Rewarded = 3 };
// A specialization has to sit in the namespace of its primary template, which is why it stands
// outside the unnamed one.
template <>
struct JsonEnumNames<Placement> {
    static constexpr std::pair<Placement, std::string_view> names[] = {
        {Placement::Banner, "Banner"}, {Placement::Interstitial, "Interstitial"}, {Placement::Rewarded, "Rewarded"}};
    // With false the enum is written as its number, so Banner becomes 1. A field tagged AsString
    // still gets the name, and reading takes either form.
    static constexpr bool serializeAsString = false;
};

namespace {

struct Creative {
    std::string url;
    int width = 0;
    template <class V>
    void Fields(V& v) {
        v("url", url);
        v("width", width);
    }
};

struct BaseAd {
    std::string id = "base";
    template <class V>
    void Fields(V& v) {
        v("id", id);
    }
};

// The initial values matter to the tests: they are the expected output for members left alone, and
// what remains after reading when a key is absent.
struct Ad : BaseAd {
    Placement placement = Placement::Banner;
    Placement placementByName = Placement::Rewarded;
    char16_t letter = u'A';
    bool enabled = true;
    double weight = 0.5;
    // The largest 64-bit unsigned value fits neither a signed integer nor a double exactly, so a
    // detour through either would change the digits.
    std::uint64_t big = 18446744073709551615u;
    std::vector<std::string> adUnits;
    std::optional<int> cap;
    std::shared_ptr<Creative> creative;
    std::vector<std::vector<int>> grid;
    std::map<std::string, int> counts;
    int quotedNumber = 7;
    template <class V>
    void Fields(V& v) {
        v("placement", placement);
        v("placementByName", placementByName, AsString());
        v("letter", letter);
        v("enabled", enabled);
        v("weight", weight);
        v("big", big);
        // The alias is the name that gets written, ad_units, while reading accepts adUnits as
        // well.
        v("adUnits", adUnits, Alias("ad_units"));
        v("cap", cap);
        v("creative", creative);
        v("grid", grid);
        v("counts", counts);
        v("quotedNumber", quotedNumber, AsString());
        // Calling the base last puts id at the end of the object. Without this call the inherited
        // member would be neither written nor read.
        BaseAd::Fields(v);
    }
};

struct Numbers {
    std::vector<int> empty;
    // std::int8_t is a character type in C++, so this catches a writer that would print characters
    // instead of -128 and 127.
    std::array<std::int8_t, 2> small{-128, 127};
    float f = 1e-7f;
    double large = 1e21;
    double nan = std::numeric_limits<double>::quiet_NaN();
    template <class V>
    void Fields(V& v) {
        v("empty", empty);
        v("small", small);
        v("f", f);
        v("large", large);
        v("nan", nan);
    }
};

// A list has no text form that could serve as an object key, which makes this map impossible to
// write.
struct Keyed {
    std::map<std::vector<int>, int> byList{{{1}, 1}};
    template <class V>
    void Fields(V& v) {
        v("byList", byList);
    }
};

struct Holder {
    PropertyTreePtr extra;
    template <class V>
    void Fields(V& v) {
        v("extra", extra);
    }
};

class JsonSerializerTest : public ::testing::Test {
protected:
    // The switch is static and shared by the whole process, so it is set before each test instead
    // of relying on what ran earlier.
    void SetUp() override { Exceptions::SetThrowExceptions(false); }
    engine::LogCapture log;
};

TEST_F(JsonSerializerTest, WritesFieldsInOrderOwnBeforeInheritedExactly) {
    Ad ad;
    ad.adUnits = {"a", "b\"c"};
    ad.grid = {{1, 2}, {3, 4}};
    // The key holds a real line break, which shows that keys are escaped just like values.
    ad.counts = {{"x\ny", 1}};
    EXPECT_EQ(Json::SerializeToString(ad),
              R"({"placement":1,"placementByName":"Rewarded","letter":65,"enabled":true,"weight":0.5,)"
              R"("big":18446744073709551615,"ad_units":["a","b\"c"],"cap":null,"creative":null,)"
              R"("grid":[[1,2],[3,4]],"counts":{"x\ny":1},"quotedNumber":"7","id":"base"})");
}

TEST_F(JsonSerializerTest, RoundTripsThroughText) {
    Ad ad;
    ad.id = "ad-1";
    ad.placement = Placement::Interstitial;
    ad.letter = u'\u00e9';
    ad.weight = 0.1;
    ad.adUnits = {"u1"};
    ad.cap = 3;
    ad.creative = std::make_shared<Creative>(Creative{"http://x/y.png", 320});
    ad.grid = {{5}};
    ad.counts = {{"k", 2}};
    auto back = Json::DeserializeFromString<Ad>(Json::SerializeToString(ad, true));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, "ad-1");
    EXPECT_EQ(back->placement, Placement::Interstitial);
    EXPECT_EQ(back->letter, u'\u00e9');
    // Compared exactly on purpose: the written digits must be enough to restore the same double.
    EXPECT_EQ(back->weight, 0.1);
    EXPECT_EQ(back->adUnits, std::vector<std::string>{"u1"});
    EXPECT_EQ(back->cap, 3);
    ASSERT_TRUE(back->creative);
    EXPECT_EQ(back->creative->width, 320);
    EXPECT_EQ(back->grid, (std::vector<std::vector<int>>{{5}}));
    EXPECT_EQ(back->counts.at("k"), 2);
    EXPECT_EQ(back->quotedNumber, 7);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(JsonSerializerTest, ReadingAcceptsAliasOrNameEnumNumberOrNameAndCharacterForms) {
    // Each field arrives in the form it is not written in: adUnits under its member name,
    // placement as a name, placementByName as the number 2. The extra key core_InstanceType
    // matches no field and does not stop the reading.
    auto ad = Json::DeserializeFromString<Ad>(
        R"({"adUnits":["n"],"placement":"Rewarded","placementByName":2,"letter":"7","core_InstanceType":"X"})");
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->adUnits, std::vector<std::string>{"n"});
    EXPECT_EQ(ad->placement, Placement::Rewarded);
    EXPECT_EQ(ad->placementByName, Placement::Interstitial);
    EXPECT_EQ(ad->letter, u'7');  // the character seven, not code unit 7
    EXPECT_EQ(Json::DeserializeFromString<Ad>(R"({"ad_units":["a"],"letter":65})")->letter, u'A');
    EXPECT_EQ(Json::DeserializeFromString<Ad>(R"({"ad_units":["a"]})")->adUnits, std::vector<std::string>{"a"});
}

TEST_F(JsonSerializerTest, NullClearsAFieldAndUnparsableTextLogsAndDefaults) {
    // A key that is present overrides the initial value even when it carries nothing usable: id
    // goes from "base" to empty, and weight from 0.5 to 0, not back to 0.5. Only the unparsable
    // text is an error; null is a regular way to clear.
    auto ad = Json::DeserializeFromString<Ad>(R"({"cap":null,"creative":null,"id":null,"weight":"heavy"})");
    ASSERT_TRUE(ad);
    EXPECT_FALSE(ad->cap);
    EXPECT_FALSE(ad->creative);
    EXPECT_EQ(ad->id, "");
    EXPECT_EQ(ad->weight, 0.0);
    EXPECT_EQ(log.Count(engine::LogType::Error, "Can't parse and match type for field: weight with value 'heavy'"), 1);
    // Fields without a member keep the values of their constructor.
    EXPECT_EQ(ad->placementByName, Placement::Rewarded);
}

TEST_F(JsonSerializerTest, EmptyListsNumbersAndNonFiniteValues) {
    const std::string text = Json::SerializeToString(Numbers{});
    // JSON has no literal for NaN, so it is written as a quoted name, which reading turns back
    // into NaN. The float is written with its own short digits, not those of its value widened to
    // double.
    EXPECT_EQ(text, R"({"empty":[],"small":[-128,127],"f":1E-07,"large":1E+21,"nan":"NaN"})");
    auto back = Json::DeserializeFromString<Numbers>(text);
    EXPECT_EQ(back->f, 1e-7f);
    EXPECT_EQ(back->large, 1e21);
    EXPECT_TRUE(std::isnan(back->nan));
}

TEST_F(JsonSerializerTest, ADictionaryWithAClassKeyIsWrittenAsNullWithAnError) {
    // The field stays in the object with null in place of the whole dictionary, so the surrounding
    // text remains valid JSON.
    EXPECT_EQ(Json::SerializeToString(Keyed{}), R"({"byList":null})");
    EXPECT_EQ(log.Count(engine::LogType::Error, "can't be used as a key in serialized dictionary!"), 1);
}

TEST_F(JsonSerializerTest, AMissingTreeGoesThroughTheErrorPolicy) {
    // With exceptions off a missing tree yields an empty result and a log entry; with them on the
    // same call raises.
    EXPECT_FALSE(Json::DeserializeFromPropertyTree<Ad>(nullptr));
    EXPECT_EQ(log.Count(engine::LogType::Error, "Exception has not been thrown! Property tree cannot be null"), 1);
    Exceptions::SetThrowExceptions(true);
    EXPECT_THROW(Json::DeserializeFromPropertyTree<Ad>(nullptr), ArgumentNullException);
    // The fixture has no TearDown that would reset the switch, so it is put back here for tests
    // outside this fixture.
    Exceptions::SetThrowExceptions(false);
}

TEST_F(JsonSerializerTest, PropertyTreeFieldsAndMalformedOutsideInput) {
    auto holder = Json::DeserializeFromString<Holder>(R"({"extra":{"b":1,"a":{"c":"d"}}})");
    ASSERT_TRUE(holder && holder->extra);
    // The order b before a survives, so the tree keeps insertion order and does not sort its keys.
    EXPECT_EQ(Json::SerializeToString(*holder), R"({"extra":{"b":1,"a":{"c":"d"}}})");
    auto bad = Json::TryDeserializeFromString<Holder>(R"({"extra":[1:]})");
    EXPECT_FALSE(bad.ok());
}

TEST_F(JsonSerializerTest, HttpContentCarriesTheJsonAsUtf8OrUtf16) {
    Creative creative{"\xC3\xA9", 1};
    JsonHttpContent content(creative);
    EXPECT_EQ(content.Body(), "{\"url\":\"\xC3\xA9\",\"width\":1}");
    EXPECT_EQ(content.ContentType(), "application/json; charset=utf-8");
    JsonHttpContent wide(creative, JsonContentEncoding::Utf16LittleEndian);
    // In UTF-16 the accented letter takes one unit, like the plain e standing in for it here: 21
    // units make 42 bytes. The exact size also shows that no byte order mark is put in front.
    EXPECT_EQ(wide.Body().size(), 2 * std::string("{\"url\":\"e\",\"width\":1}").size());
    // Eight characters precede the letter, so it starts at byte 16, low byte first.
    EXPECT_EQ(wide.Body().substr(16, 2), std::string("\xE9\x00", 2));
}

}  // namespace
}  // namespace Mirelo
