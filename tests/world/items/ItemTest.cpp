// Items: names and levels by rarity, copies and crafting with scripted draws, the item JSON
// and how a damaged saved item reads, and the item view.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/math/Random.h"
#include "engine/ui/UIText.h"
#include "tests/world/items/ItemFixture.h"
#include "world/items/UIItemDisplay.h"

namespace worldtest {
namespace {

using Tavik::ItemSystem::EquipableItem;
using Tavik::ItemSystem::ItemDatabase;

class ItemTest : public ItemFixture {};

// One ring asset is switched through the rarities with no other call between, so the name and the
// level cap are worked out from the rarity at the time of asking. The last row casts 7, a value
// outside the named rarities: the name then gets no prefix and the cap is 0.
TEST_F(ItemTest, RarityNamesTheItemAndSetsItsMaximumLevel) {
    struct Case {
        Rarity rarity;
        const char* shown;
        std::int32_t maxLevel;
    };
    const Case cases[] = {
        {Rarity::Standard, "Ring", 50},
        {Rarity::Rare, "Rare Ring", 70},
        {Rarity::Unique, "Unique Ring", 90},
        {Rarity::Epic, "Epic Ring", 100},
        {static_cast<Rarity>(7), "Ring", 0},
    };
    for (const Case& c : cases) {
        ring->rarity = c.rarity;
        EXPECT_EQ(ring->displayName(), c.shown);
        EXPECT_EQ(ring->maxUpgradeLevel(), c.maxLevel);
    }
}

TEST_F(ItemTest, CopiesKeepTheirNameAndStartWithTheirFixedStats) {
    std::unique_ptr<GameEquipableItem> copy = Equipable("ring");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->displayName(), "Ring");
    EXPECT_EQ(copy->stats.GetStatValue("health"), 20);
    // An unknown id gives null from both ways of making an item, so callers have to test the
    // pointer before using it.
    EXPECT_EQ(ItemDatabase::CreateInstance("unknown"), nullptr);
    EXPECT_EQ(ItemDatabase::CraftInstance("unknown"), nullptr);
    EXPECT_EQ(std::string(ItemDatabase::CreateInstance("apple")->itemTypeString()), "Item");
    EXPECT_EQ(std::string(ItemDatabase::CreateInstance("sword")->itemTypeString()), "Weapon");
    EXPECT_EQ(ItemDatabase::CreateInstance("sword")->itemType(), typeid(Weapon));
    // The ring reports plain Item although Equipable hands it out as a GameEquipableItem, so
    // itemType is not simply the dynamic class of the object.
    EXPECT_EQ(ItemDatabase::CreateInstance("ring")->itemType(), typeid(Tavik::ItemSystem::Item));
}

TEST_F(ItemTest, CraftingDrawsTheRarityAndBakesTheRollTimesLuck) {
    // The draws the crafting will make, replayed from the same state.
    const engine::Random::State start = engine::Random::GetState();
    // The rarity has to be drawn before the roll, as crafting does. Both take from one generator,
    // so swapping the two lines would change both expected values.
    const auto expectedRarity = static_cast<Rarity>(engine::Random::Range(0, 4));
    // A draw of 2.3 is rounded up to 3, and a luck of 2 then bakes 3 * 2 = 6 damage.
    const double roll = std::ceil(static_cast<double>(engine::Random::Range(1.0f, 5.0f)));

    // Rewinds the generator so that crafting meets the draws just replayed. Without it the
    // crafting would take the next ones.
    engine::Random::SetState(start);
    Crafting::Context lucky;
    lucky.luck = 2;
    auto crafted = ItemDatabase::CraftInstance("ring", &lucky);
    auto* item = dynamic_cast<GameEquipableItem*>(crafted.get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->rarity, expectedRarity);
    EXPECT_EQ(item->bakedStats.GetStatValue("damage"), roll * 2);
    EXPECT_EQ(item->stats.GetStatValue("damage"), roll * 2);
    EXPECT_EQ(item->stats.GetStatValue("health"), 20);

    // The default luck of 0 bakes nothing; no context gives Standard and keeps the baked stats.
    const Crafting::Context plain;
    auto unlucky = ItemDatabase::CraftInstance("ring", &plain);
    // HasStat tells a stat that is missing from one stored as 0, which GetStatValue alone might
    // not.
    EXPECT_FALSE(dynamic_cast<GameEquipableItem&>(*unlucky).bakedStats.HasStat("damage"));
    // Crafts the same item again, which is why its damage can still be compared with the first
    // roll.
    item->OnCrafted(nullptr);
    EXPECT_EQ(item->rarity, Rarity::Standard);
    EXPECT_EQ(item->stats.GetStatValue("damage"), roll * 2);
}

// Only the baked stats are written. The ring's fixed health of 20 is missing from the text, yet
// the item that is read has it, because its own asset supplies it.
TEST_F(ItemTest, TheItemJsonRoundTripsWithTheBakedStatsInStatsAtOnce) {
    auto item = Equipable("ring");
    item->value = 4;
    item->level = 3;
    item->rarity = Rarity::Epic;
    item->bakedStats.AddStat("damage", 6);
    EXPECT_EQ(engine::Json::Dump(item->SerializeJSON()),
              R"({"id":"ring","value":4,"level":3,"rarity":3,"stats":[{"stat":"damage","value":6}]})");

    auto read = Equipable("ring");
    int changes = 0;
    // Counts the notifications: the whole read must raise one, so that a listener never sees the
    // stats half rebuilt.
    read->stats.onCollectionChanged.Add([&] { ++changes; });
    read->DeserializeJSON(item->SerializeJSON());
    EXPECT_EQ(read->level, 3);
    EXPECT_EQ(read->rarity, Rarity::Epic);
    EXPECT_EQ(read->stats.GetStatValue("damage"), 6);
    // Still 20 and not 40: reading must not add the fixed stats a second time.
    EXPECT_EQ(read->stats.GetStatValue("health"), 20);
    EXPECT_EQ(changes, 1);

    // Without "value" a plain item keeps its asset's value.
    auto plain = ItemDatabase::CreateInstance("apple");
    plain->DeserializeJSON(engine::JsonNode::parse(R"({"id":"apple"})"));
    EXPECT_EQ(plain->value, 2);
}

// The texts are well-formed JSON, and the damage lies in types and ranges. A field that is missing
// or has the wrong type keeps its earlier value, except that a rarity which is present but
// unusable falls back to Standard.
TEST_F(ItemTest, ADamagedSavedItemReadsWhatItCanWithoutThrowing) {
    struct Case {
        const char* json;
        double value;
        std::int32_t level;
        Rarity rarity;
        double bakedDamage;
    };
    // Levels beyond the 32-bit range stop at its ends: 1e12 reads as 2147483647. The row with 2^64
    // - 1 guards against a signed conversion that would turn it into -1. Fractions are cut, so 3.7
    // reads as 3.
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // Each starts from value 5, level 4, Rare and a baked damage of 1.
    const Case cases[] = {
        {R"({"id":7,"value":"x","level":"high","stats":{"damage":3}})", 5, 4, Rarity::Rare, 1},
        {R"({"level":1e12,"rarity":9})", 5, kMax, Rarity::Standard, 1},
        {R"({"level":-1e12,"rarity":-1})", 5, kMin, Rarity::Standard, 1},
        {R"({"level":18446744073709551615,"rarity":2.5})", 5, kMax, Rarity::Standard, 1},
        {R"({"level":3.7,"rarity":"Epic"})", 5, 3, Rarity::Standard, 1},
        {R"({"value":1.5,"rarity":2,"stats":[{"stat":"damage","value":8}]})", 1.5, 4, Rarity::Unique, 8},
        {R"([1,2,3])", 5, 4, Rarity::Rare, 1},
    };
    for (const Case& c : cases) {
        auto item = Equipable("ring");
        item->value = 5;
        item->level = 4;
        item->rarity = Rarity::Rare;
        item->bakedStats.AddStat("damage", 1);
        item->DeserializeJSON(engine::JsonNode::parse(c.json));
        EXPECT_EQ(item->type, "ring") << c.json;
        EXPECT_EQ(item->value, c.value) << c.json;
        EXPECT_EQ(item->level, c.level) << c.json;
        EXPECT_EQ(item->rarity, c.rarity) << c.json;
        // Stats that can be read replace the baked ones, so the row with 8 gives 8 and not 1 + 8.
        EXPECT_EQ(item->stats.GetStatValue("damage"), c.bakedDamage) << c.json;
    }
}

TEST_F(ItemTest, TheViewShowsNameKindIconAndAWeaponsStatsOnly) {
    engine::SceneObject* object = engine::SceneObject::Create("ItemView");
    auto* view = object->AddComponent<UIItemDisplay>();
    view->itemName = engine::SceneObject::Create("Name", object->transform())->AddComponent<engine::UIText>();
    view->itemStats = engine::SceneObject::Create("Stats", object->transform())->AddComponent<engine::UIText>();
    // No type label and no icon: those are skipped.
    auto weapon = Equipable("sword");
    weapon->rarity = Rarity::Rare;
    view->Refresh(weapon.get());
    EXPECT_EQ(view->itemName->text, "Rare Sword");
    EXPECT_EQ(view->itemStats->text, "+10 damage\n");
    // The ring has 20 health but shows no stats, and the sword's line must be cleared. This copy
    // dies at the end of the statement, so the checks below look at the texts alone.
    view->Refresh(Equipable("ring").get());
    EXPECT_EQ(view->itemName->text, "Ring");
    EXPECT_EQ(view->itemStats->text, "");
    view->Refresh(nullptr);
    EXPECT_EQ(view->itemName->text, "");
}

}  // namespace
}  // namespace worldtest
