/*
 * Exercises the static Database calls against an in-memory preference store, mostly by writing a
 * typed value, checking the raw text it left, and reading it back as the same or another kind. The
 * fixture installs a new store before each test, and both Database and the Prefs helper work on
 * that store, so a test can plant or inspect text behind Database's back. Conversion failures are
 * expected as typed exceptions or as a failed TryRead result, and a subclass shows that the
 * asynchronous calls go through overridable instance methods.
 */
#include "framework/persistence/Database.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/loop/Engine.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/text/Culture.h"
#include "tests/support/EngineFixture.h"

namespace Tavik::Core {
namespace {

using engine::JsonNode;

struct Loadout {
    std::int32_t slots = 0;
    std::string name;
    std::vector<float> weights;
    // The visiting order fixes the member order of the stored JSON, and the names given here
    // become its keys. Renaming or reordering them breaks the exact text expected for "p.record".
    void Fields(engine::FieldVisitor& v) {
        v("slots", slots);
        v("name", name);
        v("weights", weights);
    }
};

class DatabaseTest : public engine::testing::EngineFixture {
protected:
    // Tests reuse short keys such as "s.k", so a store shared between them would let one test's
    // values satisfy or spoil another's checks.
    void SetUp() override { engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory()); }
    static engine::PreferenceStore& Prefs() { return engine::PreferenceStore::Current(); }
    // Goes straight to the preference store, so an expectation sees the text itself and not the
    // result of a Database conversion.
    static std::string Stored(const std::string& key) { return Prefs().GetString(key); }
};

TEST_F(DatabaseTest, TheStoreIsAPersistentObjectNamedDatabase) {
    Database::Write<std::int32_t>("s", "k", 1);
    Database* db = Database::instance();
    EXPECT_EQ(db->sceneObject()->name, "Database");
    EXPECT_TRUE(db->sceneObject()->isPersistent());
}

// Every kind written and read back under a full-stop and a comma culture: the stored text is
// the same invariant text in both, so a save survives a change of the device's language.
class DatabaseCultureTest : public DatabaseTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DatabaseCultureTest, EveryKindRoundTripsWithInvariantText) {
    const engine::Culture* culture = engine::Culture::Find(GetParam());
    // An assertion that ends the test is needed here because the next line dereferences the
    // pointer.
    ASSERT_NE(culture, nullptr);
    // Stays in force until the test ends, so the writes and the reads both run under the chosen
    // culture.
    engine::ScopedCulture scoped(*culture);

    Database::Write<bool>("p", "flag", true);
    Database::Write<std::int32_t>("p", "int", -42);
    Database::Write<float>("p", "float", 0.1f);
    Database::Write<float>("p", "big", 1e10f);
    Database::Write<float>("p", "tiny", 1e-05f);
    Database::Write<double>("p", "double", -2.5);
    Database::Write<double>("p", "pi", 3.14159265358979);
    Database::Write<std::string>("p", "text", "héllo, world");
    // "b" is put before "a" on purpose: the expected text keeps that order, so a node that sorted
    // its members would fail.
    JsonNode tree = {{"b", 1.5}, {"a", {1, 2}}};
    Database::Write<JsonNode>("p", "tree", tree);
    Database::Write<JsonObject>("p", "object", JsonObject{tree});
    Database::Write<JsonArray>("p", "array", JsonArray{JsonNode::array({1, "x"})});
    Database::Write<Loadout>("p", "record", Loadout{3, "pack", {0.5f, 2.25f}});

    EXPECT_EQ(Stored("p.flag"), "True");
    EXPECT_EQ(Stored("p.int"), "-42");
    // The text is the short form that identifies the float, not its widened double value, which
    // would begin 0.10000000149.
    EXPECT_EQ(Stored("p.float"), "0.1");
    EXPECT_EQ(Stored("p.big"), "1E+10");
    EXPECT_EQ(Stored("p.tiny"), "1E-05");
    EXPECT_EQ(Stored("p.double"), "-2.5");
    EXPECT_EQ(Stored("p.pi"), "3.14159265358979");
    EXPECT_EQ(Stored("p.tree"), R"({"b":1.5,"a":[1,2]})");
    EXPECT_EQ(Stored("p.array"), R"([1,"x"])");
    EXPECT_EQ(Stored("p.record"), R"({"slots":3,"name":"pack","weights":[0.5,2.25]})");

    EXPECT_TRUE(Database::Read<bool>("p", "flag"));
    EXPECT_EQ(Database::Read<std::int32_t>("p", "int"), -42);
    // Exact equality is intended for the floating-point reads: the stored digits must be enough to
    // give back the identical value, not a near one.
    EXPECT_EQ(Database::Read<float>("p", "float"), 0.1f);
    EXPECT_EQ(Database::Read<float>("p", "big"), 1e10f);
    EXPECT_EQ(Database::Read<float>("p", "tiny"), 1e-05f);
    EXPECT_EQ(Database::Read<double>("p", "double"), -2.5);
    EXPECT_EQ(Database::Read<double>("p", "pi"), 3.14159265358979);
    EXPECT_EQ(Database::Read<std::string>("p", "text"), "héllo, world");
    EXPECT_EQ(Database::Read<JsonNode>("p", "tree"), tree);
    EXPECT_EQ(Database::Read<JsonObject>("p", "object").node, tree);
    EXPECT_EQ(Database::Read<JsonArray>("p", "array").node, JsonNode::array({1, "x"}));
    const Loadout back = Database::Read<Loadout>("p", "record");
    EXPECT_EQ(back.slots, 3);
    EXPECT_EQ(back.name, "pack");
    EXPECT_EQ(back.weights, (std::vector<float>{0.5f, 2.25f}));
}

INSTANTIATE_TEST_SUITE_P(Cultures, DatabaseCultureTest, ::testing::Values("", "de-DE"));

TEST_F(DatabaseTest, MissingOrEmptyTextReadsAsTheZeroValue) {
    EXPECT_FALSE(Database::Read<bool>("none", "k"));
    EXPECT_EQ(Database::Read<std::int32_t>("none", "k"), 0);
    EXPECT_EQ(Database::Read<float>("none", "k"), 0.0f);
    EXPECT_EQ(Database::Read<double>("none", "k"), 0.0);
    EXPECT_EQ(Database::Read<std::string>("none", "k"), "");
    EXPECT_TRUE(Database::Read<JsonNode>("none", "k").is_null());
    EXPECT_TRUE(Database::Read<JsonObject>("none", "k").node.is_null());
    EXPECT_EQ(Database::Read<Loadout>("none", "k").slots, 0);

    // The default text stands in for a missing slot and converts as a stored text would.
    EXPECT_EQ(Database::Read<std::int32_t>("none", "k", "0"), 0);
    EXPECT_EQ(Database::Read<std::int32_t>("none", "k", "12"), 12);
    EXPECT_TRUE(Database::Read<bool>("none", "k", "true"));
    // An empty object is not the same as no value: "{}" gives an object with no members, while the
    // read without a default above gives a null node.
    JsonObject empty = Database::Read<JsonObject>("none", "k", "{}");
    EXPECT_TRUE(empty.node.is_object());
    EXPECT_TRUE(empty.node.empty());

    // A slot that exists but holds "" is the zero value even with a non-empty default.
    Database::Write<std::string>("s", "blank", "");
    // Proves that the slot exists, so the zero values below come from its blank text and not from
    // a missing key.
    EXPECT_TRUE(Prefs().HasKey("s.blank"));
    EXPECT_EQ(Database::Read<std::int32_t>("s", "blank", "7"), 0);
    EXPECT_EQ(Database::Read<std::string>("s", "blank", "default"), "");
}

TEST_F(DatabaseTest, KindsMeetThroughTheirTexts) {
    Database::Write<bool>("s", "flag", true);
    EXPECT_EQ(Database::Read<std::string>("s", "flag"), "True");
    Database::Write<std::int32_t>("s", "n", 100);
    // The slot holds only the text "100" with no record of the kind written, so a float or double
    // read parses it like any other number.
    EXPECT_EQ(Database::Read<float>("s", "n"), 100.0f);
    EXPECT_EQ(Database::Read<double>("s", "n"), 100.0);
    Prefs().SetString("s.word", "fAlSe");
    // The default is "true" so that a false result can only have come from the stored word, whose
    // mixed case must be accepted.
    EXPECT_FALSE(Database::Read<bool>("s", "word", "true"));
}

TEST_F(DatabaseTest, StoreAndKeyAreJoinedWithAFullStopAndNothingEscaped) {
    Database::Write<std::string>("a.b", "c", "first");
    // Both pairs join to "a.b.c" and so share one slot. The second write below therefore replaces
    // "first", and the original pair then reads "second".
    EXPECT_EQ(Database::Read<std::string>("a", "b.c"), "first");
    Database::Write<std::string>("a", "b.c", "second");
    EXPECT_EQ(Database::Read<std::string>("a.b", "c"), "second");
    EXPECT_EQ(Database::PreferenceKey("a.b", "c"), "a.b.c");
}

TEST_F(DatabaseTest, TextsThatDoNotConvertRaiseTypedErrorsToTheCaller) {
    struct Case {
        const char* text;
        // Lambdas without captures convert to this plain function pointer, which lets one table
        // hold reads of different types. The returned bool only gives them a common signature,
        // since each call is expected to throw.
        bool (*read)();
        bool cast;  // DatabaseCastError rather than DatabaseFormatError
    };
    // Text that cannot be parsed as the requested kind is a format error. Valid JSON of the wrong
    // shape is a cast error for JsonObject and JsonArray, but a format error for a record such as
    // Loadout.
    const Case cases[] = {
        {"1.5", [] { return Database::Read<std::int32_t>("bad", "k") != 0; }, false},
        {"True", [] { return Database::Read<std::int32_t>("bad", "k") != 0; }, false},
        {"1.5.0", [] { return Database::Read<double>("bad", "k") != 0; }, false},
        {"12 apples", [] { return Database::Read<float>("bad", "k") != 0; }, false},
        {"yes", [] { return Database::Read<bool>("bad", "k"); }, false},
        {"{broken", [] { return !Database::Read<JsonNode>("bad", "k").is_null(); }, false},
        {"[1]", [] { return !Database::Read<JsonObject>("bad", "k").node.is_null(); }, true},
        {"{}", [] { return !Database::Read<JsonArray>("bad", "k").node.is_null(); }, true},
        {"[1]", [] { return Database::Read<Loadout>("bad", "k").slots != 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Prefs().SetString("bad.k", c.text);
        if (c.cast) {
            EXPECT_THROW(c.read(), DatabaseCastError);
        } else {
            EXPECT_THROW(c.read(), DatabaseFormatError);
        }
        // Reads again to show that either error can be caught through the common base type, and
        // that the first failure did not change the slot into something readable.
        EXPECT_THROW(c.read(), DatabaseReadError);
    }

    // The default text is converted too.
    EXPECT_THROW(Database::Read<std::int32_t>("none", "k", "abc"), DatabaseFormatError);

    // The slot still holds "[1]" from the last case, which is no integer. TryRead reports this in
    // its result instead of throwing, and the message must name the full key.
    engine::Result<std::int32_t> tried = Database::TryRead<std::int32_t>("bad", "k");
    EXPECT_FALSE(tried.ok());
    EXPECT_NE(tried.error().find("bad.k"), std::string::npos) << tried.error();
}

TEST_F(DatabaseTest, WritingAnAbsentJsonNodeIsRefusedAndStoresNothing) {
    Database::Write<std::string>("s", "tree", "kept");
    // A default-made JsonNode is null, and so is the node inside an empty JsonObject. Both must be
    // refused before the store is touched, or "kept" would be lost.
    EXPECT_THROW(Database::Write<JsonNode>("s", "tree", JsonNode()), std::invalid_argument);
    EXPECT_THROW(Database::Write<JsonObject>("s", "tree", JsonObject{}), std::invalid_argument);
    EXPECT_EQ(Stored("s.tree"), "kept");
}

TEST_F(DatabaseTest, AsyncFormsCallBackBeforeReturning) {
    std::vector<std::string> calls;
    Database::WriteAsync<std::int32_t>("s", "k", 5, [&](bool ok, std::string message) {
        calls.push_back((ok ? "ok:" : "fail:") + message);
    });
    Database::ReadAsync<std::int32_t>("s", "k", [&](bool ok, std::int32_t value) {
        calls.push_back((ok ? "ok:" : "fail:") + std::to_string(value));
    });
    Database::WriteAsync<std::int32_t>("s", "k2", 6);  // no callback
    // No frame is stepped before this check, so both callbacks must have run inside their calls,
    // in call order.
    EXPECT_EQ(calls, (std::vector<std::string>{"ok:success", "ok:5"}));
    EXPECT_EQ(Stored("s.k2"), "6");

    // A read error leaves before the callback.
    Prefs().SetString("s.bad", "x");
    bool called = false;
    // The exception passes through ReadAsync itself. Callers cannot rely on a callback with ok set
    // to false for text that does not convert.
    EXPECT_THROW(Database::ReadAsync<std::int32_t>("s", "bad", [&](bool, std::int32_t) { called = true; }),
                 DatabaseFormatError);
    EXPECT_FALSE(called);
}

// A store that keeps values somewhere else: replacing the two steps changes all four
// operations, the asynchronous ones included.
struct ShadowDatabase : Database {
    std::vector<std::string> steps;
    // Ignores the default text and answers 77 for any key, a value the test never writes, so a
    // result of 77 identifies this override.
    void _Read(std::string_view store, std::string_view key, DatabaseValue& value, std::string_view) override {
        steps.push_back("read " + PreferenceKey(store, key));
        value.FromText("77", "shadow");
    }
    void _Write(std::string_view store, std::string_view key, const DatabaseValue& value) override {
        steps.push_back("write " + PreferenceKey(store, key) + "=" + value.ToText());
    }
};

TEST_F(DatabaseTest, ReplacingReadAndWriteReachesTheAsyncFormsToo) {
    // Added before the first Database call of the test, so that instance() finds this component.
    // The assertion below stops the test if another instance answers.
    auto* shadow = engine::SceneObject::Create("Store")->AddComponent<ShadowDatabase>();
    ASSERT_EQ(Database::instance(), shadow);
    Database::WriteAsync<std::int32_t>("s", "k", 5);
    std::int32_t seen = 0;
    Database::ReadAsync<std::int32_t>("s", "k", [&](bool, std::int32_t v) { seen = v; });
    EXPECT_EQ(seen, 77);
    EXPECT_EQ(shadow->steps, (std::vector<std::string>{"write s.k=5", "read s.k"}));
    // The preference store stays untouched because the override replaces the whole write step and
    // does not call the base version.
    EXPECT_FALSE(Prefs().HasKey("s.k"));
}

TEST_F(DatabaseTest, SetAsideMovesTheTextToTheCorruptKey) {
    // The text is deliberately broken JSON: setting it aside must move it unparsed, character for
    // character, and return the new key.
    Prefs().SetString("e.saveData", "{oops");
    EXPECT_EQ(Database::SetAside("e", "saveData"), "e.saveData.corrupt");
    EXPECT_FALSE(Prefs().HasKey("e.saveData"));
    EXPECT_EQ(Stored("e.saveData.corrupt"), "{oops");
}

}  // namespace
}  // namespace Tavik::Core
