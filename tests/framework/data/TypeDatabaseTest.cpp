/*
 * Checks lookup, copying, saving and reference resolution for type databases, in their data-item
 * and component forms. A reference holds an id and asks its database for the item; the database
 * answers with the first living item in its list that has the id. Saving gathers one JSON member
 * per id and writes the text to the preference store under the name of the database's object. The
 * fixture therefore supplies an in-memory store and a gem database, which the pure comparison
 * tests do without.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/loop/Engine.h"
#include "engine/scene/Objects.h"
#include "engine/storage/PreferenceStore.h"
#include "framework/data/BaseComponentTypeDatabase.h"
#include "framework/data/BaseScriptableTypeDatabase.h"
#include "framework/data/BaseScriptableTypeReference.h"
#include "tests/support/EngineFixture.h"

namespace Tavik::Core {
namespace {

using engine::JsonNode;

// A data item kind with one saved value.
struct Gem : BaseScriptableType {
    std::int32_t shine = 0;
    // Left out of Fields and the JSON; it only shows whether the instance hook has run.
    bool initialized = false;
    void Fields(engine::FieldVisitor& v) override {
        BaseScriptableType::Fields(v);
        v("shine", shine);
    }
    void OnInstanceInitialized() override { initialized = true; }
    // A shine of 0 is written as an empty object, which is why untouched gems appear as {} in the
    // saved text.
    JsonNode SerializeJSON() override { return shine ? JsonNode{{"shine", shine}} : JsonNode::object(); }
    void DeserializeJSON(const JsonNode& node) override {
        // A missing or non-integer shine leaves the current value in place.
        if (node.contains("shine") && node["shine"].is_number_integer()) shine = node["shine"].get<std::int32_t>();
    }
};
struct GemDatabase : BaseScriptableTypeDatabase<GemDatabase, Gem> {};
struct GemReference : BaseScriptableTypeReference<Gem> {
    using BaseScriptableTypeReference::BaseScriptableTypeReference;
    Gem* data() override { return ResolveThrough<GemDatabase>(); }
};

// A second kind with its own reference class, never equal to a gem reference.
struct Ore : BaseScriptableType {};
struct OreDatabase : BaseScriptableTypeDatabase<OreDatabase, Ore> {};
struct OreReference : BaseScriptableTypeReference<Ore> {
    using BaseScriptableTypeReference::BaseScriptableTypeReference;
    Ore* data() override { return ResolveThrough<OreDatabase>(); }
};

// A component item kind.
struct Stage : BaseComponentType {
    std::int32_t stars = 0;
    JsonNode SerializeJSON() override { return JsonNode{{"stars", stars}}; }
    void DeserializeJSON(const JsonNode& node) override {
        if (node.contains("stars")) stars = node["stars"].get<std::int32_t>();
    }
};
struct StageDatabase : BaseComponentTypeDatabase<StageDatabase, Stage> {};
struct StageReference : BaseComponentTypeReference<Stage> {
    using BaseComponentTypeReference::BaseComponentTypeReference;
    // Uses the cached lookup, unlike the gem and ore references, so an item destroyed after it was
    // found needs its own check.
    Stage* data() override { return ResolveCachedThrough<StageDatabase>(); }
};

class TypeDatabaseTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        database = engine::SceneObject::Create("GemDatabase")->AddComponent<GemDatabase>();
        for (const char* id : {"money", "gems"}) Add(id);
    }
    Gem* Add(const std::string& id, std::int32_t shine = 0) {
        auto gem = std::make_unique<Gem>();
        gem->name = id;
        gem->type = id;
        gem->shine = shine;
        // The list refers to the gem while items owns it, so resetting an entry of items later
        // stands for a destroyed item.
        database->list.emplace_back(gem.get());
        items.push_back(std::move(gem));
        return items.back().get();
    }
    static engine::PreferenceStore& Prefs() { return engine::PreferenceStore::Current(); }

    GemDatabase* database = nullptr;
    std::vector<std::unique_ptr<Gem>> items;
};

TEST_F(TypeDatabaseTest, GetFindsTheFirstItemWithTheIdOnTheSingleton) {
    // A third item under a taken id. Lookup follows list order, so the earlier one hides it until
    // that one is destroyed.
    Gem* duplicate = Add("money", 5);
    EXPECT_EQ(GemDatabase::Get("money"), items[0].get());
    EXPECT_NE(GemDatabase::Get("money"), duplicate);
    EXPECT_EQ(GemDatabase::Get("Money"), nullptr);  // case-sensitive
    EXPECT_EQ(GemDatabase::Get("NONE"), nullptr);
    EXPECT_EQ(OreDatabase::Get("money"), nullptr);  // no ore database at all
    // A destroyed item counts as none.
    items[0].reset();
    EXPECT_EQ(GemDatabase::Get("money"), duplicate);
}

TEST_F(TypeDatabaseTest, CreateInstanceCopiesTheItemForTheCaller) {
    items[1]->shine = 3;
    // The caller owns the copy, so raising its shine to 9 leaves the listed gem at 3. This entry
    // point also runs the initialization hook, which _CreateInstance below leaves out.
    std::unique_ptr<Gem> copy = GemDatabase::CreateInstance("gems");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), items[1].get());
    EXPECT_EQ(copy->type, "gems");
    EXPECT_EQ(copy->shine, 3);
    EXPECT_TRUE(copy->initialized);
    copy->shine = 9;
    EXPECT_EQ(items[1]->shine, 3);

    std::unique_ptr<Gem> plain = database->_CreateInstance("gems");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->initialized);
    EXPECT_EQ(GemDatabase::CreateInstance("unknown"), nullptr);
}

TEST_F(TypeDatabaseTest, SaveWritesEveryItemUnderTheObjectNameOneMemberPerId) {
    database->Save();
    EXPECT_EQ(Prefs().GetString("GemDatabase.data"), R"({"money":{},"gems":{}})");
    Add("money", 4);  // a later item with the same id replaces the member
    database->Save();
    // The member keeps the place of the first item but takes the content of the last. Get does the
    // reverse and answers with the first, so the saved values under a duplicated id are not those
    // of the item the id resolves to.
    EXPECT_EQ(Prefs().GetString("GemDatabase.data"), R"({"money":{"shine":4},"gems":{}})");
}

TEST_F(TypeDatabaseTest, LoadGivesMembersToMatchingItemsAndIgnoresTheRest) {
    // No item is called rubies, so that member is passed over; money has no member and keeps its
    // 0.
    Prefs().SetString("GemDatabase.data", R"({"gems":{"shine":2},"rubies":{"shine":8}})");
    database->Load();
    EXPECT_EQ(items[1]->shine, 2);
    EXPECT_EQ(items[0]->shine, 0);

    // Missing, empty or damaged saves leave the items as they are; damaged ones are kept.
    Prefs().DeleteKey("GemDatabase.data");
    database->Load();
    Prefs().SetString("GemDatabase.data", "");
    database->Load();
    EXPECT_EQ(items[1]->shine, 2);
    engine::LogCapture log;
    // The text stops inside the object, so parsing fails. The items keep their values, one error
    // names the database, and the text is copied to a second key, where a later Save to the first
    // cannot overwrite it.
    Prefs().SetString("GemDatabase.data", "{\"gems\":");
    database->Load();
    EXPECT_EQ(items[1]->shine, 2);
    EXPECT_EQ(log.Count(engine::LogType::Error, "GemDatabase"), 1);
    EXPECT_EQ(Prefs().GetString("GemDatabase.data.corrupt"), "{\"gems\":");
}

TEST_F(TypeDatabaseTest, ReferencesResolveThroughTheDatabaseAndAnUnsetIdBecomesNone) {
    GemReference money("money");
    EXPECT_EQ(money.data(), items[0].get());
    // Taken by value, because data() is not const and may rewrite an unset id.
    for (GemReference unset : {GemReference(), GemReference("")}) {
        EXPECT_EQ(unset.data(), nullptr);
        EXPECT_EQ(unset.type, "NONE");
    }
    GemReference later("money");
    // An id emptied after construction is normalized by the lookup itself, so type is checked
    // after data() has run.
    later.type = "";
    EXPECT_EQ(later.data(), nullptr);
    EXPECT_EQ(later.type, "NONE");
}

// Comparison works on ids alone, so no fixture and no database are set up.
TEST(TypeReferenceTest, EqualityFollowsTheIdsWithinOneReferenceClass) {
    using R = GemReference;
    // A row holds an expression as text, its result and the expected result, so a failure prints
    // the expression. Rows cover both operand orders, since a plain id may stand on either side,
    // and the cross-class rows show that the same id in another reference class is not equal.
    const struct {
        const char* name;
        bool actual;
        bool expected;
    } cases[] = {
        {"R(money) == R(money)", R("money") == R("money"), true},
        {"R(money) != R(gems)", R("money") != R("gems"), true},
        {"R(money) == money", R("money") == "money", true},
        {"money == R(money)", "money" == R("money"), true},
        {"R(NONE) == NONE", R("NONE") == "NONE", true},
        {"NONE == R(NONE)", "NONE" == R("NONE"), true},
        {"R(NONE) != R(NULL)", R("NONE") != R("NULL"), true},
        {"NONE != R(NULL)", "NONE" != R("NULL"), true},
        {"R(NULL) != NONE", R("NULL") != "NONE", true},
        {"R(NONE) == R(FAIL)", R("NONE") == R("FAIL"), false},
        {"R(FAIL) != R(FAIL)", R("FAIL") != R("FAIL"), false},
        {"R(NONE) == FAIL", R("NONE") == "FAIL", false},
        {"FAIL == R(NONE)", "FAIL" == R("NONE"), false},
        {"R(NONE) != NONE", R("NONE") != "NONE", false},
        {"NONE != R(NONE)", "NONE" != R("NONE"), false},
        {"R(money) Equals Ore(money)", R("money").Equals(OreReference("money")), false},
        {"R(money) Equals Stage(money)", R("money").Equals(StageReference("money")), false},
        {"R() Equals NONE", R().Equals("NONE"), true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;

    // Hashing follows the id, so references serve as set keys.
    EXPECT_EQ(R("money").GetHashCode(), R("money").GetHashCode());
    // Three keys with two distinct ids leave two entries, which needs the hash and the equality to
    // agree.
    std::unordered_set<R, TypeReferenceHash> set{R("money"), R("money"), R("gems")};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(set.count(R("gems")), 1u);
}

TEST_F(TypeDatabaseTest, ComponentDatabasesLookUpSaveAndLoadTheSameWay) {
    auto* stages = engine::SceneObject::Create("Stages")->AddComponent<StageDatabase>();
    auto* first = engine::SceneObject::Create("s1")->AddComponent<Stage>();
    first->type = "forest";
    auto* second = engine::SceneObject::Create("s2")->AddComponent<Stage>();
    second->type = "city";
    stages->list = {first, second};

    EXPECT_EQ(StageDatabase::Get("city"), second);
    StageReference city("city");
    // This first lookup comes before the destruction, so the later check meets a reference that
    // has already resolved once.
    EXPECT_EQ(city.data(), second);
    engine::DestroyImmediate(second->sceneObject());
    EXPECT_EQ(StageDatabase::Get("city"), nullptr);
    EXPECT_EQ(city.data(), nullptr);  // the cache does not keep a destroyed item

    first->stars = 3;
    // The destroyed stage gets no member. The key starts with the object's name, Stages, not with
    // the class name.
    stages->Save();
    EXPECT_EQ(Prefs().GetString("Stages.data"), R"({"forest":{"stars":3}})");
    // Cleared so that the 3 can come only from the stored text.
    first->stars = 0;
    stages->Load();
    EXPECT_EQ(first->stars, 3);
}

}  // namespace
}  // namespace Tavik::Core
