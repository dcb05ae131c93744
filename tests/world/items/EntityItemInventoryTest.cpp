// The item inventory: numbered slots and the first free one, the events and saves of adding
// and removing, and its record, whole and damaged.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/world/items/ItemFixture.h"

namespace worldtest {
namespace {

using Tavik::ItemSystem::ItemDatabase;

// Checks an inventory through the character that owns it, since its changes are saved in that
// character's record. Tests add fresh instances from the item database, by slot number or with -1
// for the first free slot, then look at the slots, the events raised and the JSON in Prefs.
// Ownership moves with the item: into the inventory when it is accepted, back to the caller when
// it is removed by slot. The key is fixed, so the tests that read or write a record create their
// characters as "npc".
class EntityItemInventoryTest : public ItemFixture {
protected:
    EntityItemInventory* Inventory(GameCharacter* character) { return character->itemInventory.Get(); }
    // The inventory's member of the saved record, as text.
    std::string Saved() {
        const engine::JsonNode record = engine::JsonNode::parse(Prefs().GetString("npc.saveData", "{}"));
        return record.contains("itemInventory") ? engine::Json::Dump(record["itemInventory"]) : std::string();
    }
};

TEST_F(EntityItemInventoryTest, SlotsFillTheFirstGapAndAFullInventoryRefusesOnlyTheFreeSlotSearch) {
    EntityItemInventory* inventory = Inventory(MakeCharacter("npc"));
    // Leaves slot 2 as the only gap below 4, which the -1 on the next line must find.
    for (std::int32_t slot : {0, 1, 3}) ASSERT_TRUE(inventory->AddItem(ItemDatabase::CreateInstance("apple"), slot));
    ASSERT_TRUE(inventory->AddItem(ItemDatabase::CreateInstance("apple"), -1));
    EXPECT_TRUE(inventory->HasItem(2));
    // The new record is appended, not sorted in: the vector now runs 0, 1, 3, 2.
    EXPECT_EQ(inventory->slots.back().slot, 2);

    // An occupied slot is refused and the item stays with the caller.
    std::unique_ptr<GameItem> kept = ItemDatabase::CreateInstance("apple");
    // std::move is only a cast. The pointer survives because a refusing AddItem does not take from
    // it, which the next line checks.
    EXPECT_FALSE(inventory->AddItem(std::move(kept), 3));
    ASSERT_NE(kept, nullptr);

    // Slots 0 to 3 are in use, so filling 4 to 31 makes 32 items and leaves the search nothing to
    // return but -1.
    for (std::int32_t slot = 4; slot < 32; ++slot) inventory->AddItem(ItemDatabase::CreateInstance("apple"), slot);
    EXPECT_EQ(inventory->FindFirstFreeSlotID(), -1);
    EXPECT_FALSE(inventory->AddItem(std::move(kept), -1));
    ASSERT_NE(kept, nullptr);
    // A slot named by the caller may lie past maxSlots.
    EXPECT_TRUE(inventory->AddItem(std::move(kept), 40));
    // The slot is looked up by the item's address, not by its type: the apple asset below has the
    // same type and is not found.
    EXPECT_EQ(inventory->GetItemSlot(inventory->GetItem(40)), 40);
    EXPECT_EQ(inventory->GetItemSlot(apple), -1);  // the asset itself is not held
}

TEST_F(EntityItemInventoryTest, AddingAndRemovingRaiseTheirEventsAndSaveTheOwner) {
    EntityItemInventory* inventory = Inventory(MakeCharacter("npc"));
    std::vector<std::string> events;
    inventory->onItemAdded.Add([&](GameItem* item) { events.push_back("added " + item->type); });
    inventory->onItemRemoved.Add([&](GameItem* item) { events.push_back("removed " + item->type); });
    inventory->onContentsChanged.Add([&] { events.push_back("changed"); });

    inventory->AddItem(ItemDatabase::CreateInstance("apple"), 0);
    inventory->AddItem(ItemDatabase::CreateInstance("ring"), 1);
    // Read straight after the add, with no frame run in between.
    EXPECT_NE(Saved().find(R"("slot":1,"item":{"id":"ring")"), std::string::npos);

    // Removing by slot hands the item over; removing by pointer, below, reports success as a bool.
    std::unique_ptr<GameItem> taken = inventory->RemoveItem(0);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->type, "apple");
    EXPECT_TRUE(inventory->RemoveItem(inventory->GetItem(1)));
    EXPECT_EQ(Saved(), R"({"list":[]})");

    // Nothing held: nothing happens.
    EXPECT_FALSE(inventory->RemoveItem(taken.get()));
    EXPECT_EQ(inventory->RemoveItem(5), nullptr);
    EXPECT_EQ(inventory->RemoveItem(-1), nullptr);
    // Removing by pointer ends with "changed", while removing by slot raises just the removed
    // event.
    EXPECT_EQ(events, (std::vector<std::string>{"added apple", "changed", "added ring", "changed", "removed apple",
                                                "removed ring", "changed"}));
}

TEST_F(EntityItemInventoryTest, TheRecordRoundTripsAndLoadsWithoutEventsOrSaves) {
    EntityItemInventory* inventory = Inventory(MakeCharacter("npc"));
    // An empty inventory still writes its list.
    EXPECT_EQ(engine::Json::Dump(inventory->SerializeJSON()), R"({"list":[]})");
    auto crafted = Equipable("ring");
    crafted->rarity = Rarity::Rare;
    // Baked stats are the ones written to the record. The ring's fixed 20 health comes from the
    // asset and is absent from the saved text below.
    crafted->bakedStats.AddStat("damage", 3);
    inventory->AddItem(std::move(crafted), 4);
    inventory->AddItem(ItemDatabase::CreateInstance("apple"), 0);
    const std::string saved = Saved();
    // Elements follow the order of adding, so slot 4 precedes slot 0. Rare is stored as 1, and the
    // plain apple has just its id and value.
    EXPECT_EQ(saved, R"({"list":[{"slot":4,"item":{"id":"ring","value":0,"level":0,"rarity":1,)"
                     R"("stats":[{"stat":"damage","value":3}]}},{"slot":0,"item":{"id":"apple","value":2}}]})");

    // Without this the second character would load the saved items at creation, and the later
    // check for an absent key could not show that loading saves nothing.
    Prefs().DeleteKey("npc.saveData");
    std::vector<std::string> events;
    EntityItemInventory* fresh = Inventory(MakeCharacter("npc"));
    fresh->onContentsChanged.Add([&] { events.push_back("changed"); });
    fresh->DeserializeJSON(engine::JsonNode::parse(saved));
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(Prefs().HasKey("npc.saveData"));
    ASSERT_EQ(fresh->slots.size(), 2u);
    // The cast succeeds only if the loaded item is again an equipable one, not a plain GameItem.
    auto* ringBack = dynamic_cast<GameEquipableItem*>(fresh->GetItem(4));
    ASSERT_NE(ringBack, nullptr);
    EXPECT_EQ(ringBack->displayName(), "Rare Ring");
    // Exactly the baked 3: the ring's craft range of 1 to 5 adds no roll on loading.
    EXPECT_EQ(ringBack->stats.GetStatValue("damage"), 3);
    // Loading replaces the contents: an empty list clears the two items held.
    fresh->DeserializeJSON(engine::JsonNode::parse(R"({"list":[]})"));
    EXPECT_TRUE(fresh->slots.empty());
}

TEST_F(EntityItemInventoryTest, ADamagedRecordSkipsWhatItCannotPlaceAndLoadsTheRest) {
    // Two of eight elements load. Six are skipped: an unknown id, a slot that is text, a negative
    // slot, a missing item, an item without an id, and a bare number. The last ring loads although
    // its level is text and its rarity is 12.
    Prefs().SetString("npc.saveData", R"({"itemInventory":{"list":[
        {"slot":0,"item":{"id":"wand"}},
        {"slot":1,"item":{"id":"apple","value":9}},
        {"slot":"two","item":{"id":"apple"}},
        {"slot":-3,"item":{"id":"apple"}},
        {"slot":5},
        {"slot":6,"item":{"value":1}},
        7,
        {"slot":8,"item":{"id":"ring","level":"x","rarity":12}}
    ]}})");
    engine::LogCapture log;
    EntityItemInventory* inventory = Inventory(MakeCharacter("npc"));
    ASSERT_EQ(inventory->slots.size(), 2u);
    EXPECT_EQ(inventory->GetItem(1)->value, 9);
    EXPECT_EQ(inventory->GetItem(8)->type, "ring");
    EXPECT_EQ(log.Count(engine::LogType::Warning, "Item inventory"), 6);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "'wand'"), 1);

    // A list that is an object and a member that is an array both leave the inventory empty.
    for (const char* record : {R"({"itemInventory":{"list":{"slot":0}}})", R"({"itemInventory":[]})"}) {
        Prefs().SetString("npc.saveData", record);
        EXPECT_TRUE(Inventory(MakeCharacter("npc"))->slots.empty()) << record;
    }
}

}  // namespace
}  // namespace worldtest
