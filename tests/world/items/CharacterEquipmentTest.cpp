// The equipment: equipping, replacing and dequipping with their events, the stats reaching
// the character, items put on once whatever the order of the starts, saving on every change,
// and the record, whole and damaged.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/types/Types.h"
#include "tests/world/items/ItemFixture.h"

namespace worldtest {
namespace {

// Drives a character's equipment with the fixture's ring and sword plus two traced items, amulet
// and boots. The traced items write their put-on and take-off hooks to the list that also receives
// the module's events, so one comparison covers the order of both. They reach that list through
// this pointer, which the test class sets on construction and clears on destruction. Saved records
// pass through Prefs under the character's type: a test writes one before making the character, or
// reads it back after a change. Event lines appear only after Listen has been called on the
// equipment.
std::vector<std::string>* gTrace = nullptr;

// An equipable item that notes when it is put on and taken off.
struct TracedItem : GameEquipableItem {
    // The pointer is null outside a test's lifetime, so a hook that runs then writes nothing.
    void OnEquip() override {
        if (gTrace) gTrace->push_back("on " + type);
    }
    void OnDequip() override {
        if (gTrace) gTrace->push_back("off " + type);
    }
};

}  // namespace
}  // namespace worldtest

// The namespaces are closed around this line. TracedItem sits in an unnamed namespace, whose names
// are visible in the enclosing one, so worldtest::TracedItem still finds it.
ENGINE_REGISTER(worldtest::TracedItem, GameEquipableItem);

namespace worldtest {
namespace {

using Tavik::ItemSystem::ItemDatabase;

class CharacterEquipmentTest : public ItemFixture {
protected:
    // The base constructor has already filled the item database from its own items, so the traced
    // ones must be appended here by hand. Own keeps them alive in the fixture while the database
    // holds plain pointers.
    CharacterEquipmentTest() {
        gTrace = &trace;
        for (const char* id : {"amulet", "boots"}) {
            TracedItem* item = Own(std::make_unique<TracedItem>(), id, id);
            // Ten health each: with both worn, a character with 100 health reaches 120.
            item->fixedStats.push_back({StatOf("health"), 10});
            Tavik::ItemSystem::ItemDatabase::instance()->list.emplace_back(item);
        }
    }
    // Runs before the trace member and the base fixture are destroyed, so a take-off hook during
    // that teardown finds null instead of a dead vector.
    ~CharacterEquipmentTest() override { gTrace = nullptr; }

    // Notes the module's events in the trace.
    void Listen(CharacterEquipment& equipment) {
        equipment.onItemEquipped.Add([this](GameEquipableItem* item) { trace.push_back("equipped " + item->type); });
        equipment.onItemDequipped.Add(
            [this](GameEquipableItem* item) { trace.push_back("dequipped " + item->type); });
    }
    // Keeps the order of the slots vector, so a comparison also checks each record's place. Every
    // record must hold an item, as it is dereferenced unchecked.
    std::vector<std::string> SlotNames(const CharacterEquipment& equipment) {
        std::vector<std::string> names;
        for (const auto& record : equipment.slots) names.push_back(record.slot + "=" + record.item->type);
        return names;
    }
    engine::JsonNode SavedEquipment(const std::string& type) {
        // A missing key reads as "{}", which has no equipment member and so leads to the empty
        // node below.
        const engine::JsonNode record = engine::JsonNode::parse(Prefs().GetString(type + ".saveData", "{}"));
        return record.contains("equipment") ? record["equipment"] : engine::JsonNode();
    }

    std::vector<std::string> trace;
};

TEST_F(CharacterEquipmentTest, ReplacingTakesTheOldItemOffFirstAndKeepsTheSlotsPlace) {
    GameCharacter* npc = MakeCharacter("npc");
    CharacterEquipment& equipment = *npc->equipment;
    Listen(equipment);
    // The string_view selects the form that takes an item id. EquipItem also accepts an owned
    // item, as the saving test shows.
    equipment.EquipItem("neck", std::string_view("amulet"));
    equipment.EquipItem("weapon", std::string_view("ring"));
    EXPECT_EQ(equipment.currentWeapon(), nullptr);  // an equipable item that is not a weapon
    equipment.EquipItem("neck", std::string_view("boots"));
    // The ring stays in the weapon slot: the trace shows it leaving only when the sword arrives.
    equipment.EquipItem("weapon", std::string_view("wand"));  // no such item: nothing changes
    equipment.EquipItem("weapon", std::string_view("sword"));
    EXPECT_EQ(SlotNames(equipment), (std::vector<std::string>{"neck=boots", "weapon=sword"}));
    ASSERT_TRUE(equipment.hasWeaponEquipped());
    EXPECT_EQ(equipment.currentWeapon()->owner.Get(), npc);

    engine::LogCapture log;
    // Ownership passes to the caller, and the item still names its former owner.
    std::unique_ptr<GameEquipableItem> boots = equipment.DequipItem("neck");
    ASSERT_NE(boots, nullptr);
    EXPECT_EQ(boots->owner.Get(), npc);
    // An empty slot gives null and a log line, and adds nothing to the trace.
    EXPECT_EQ(equipment.DequipItem("hat"), nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Log, "There was no item in slot 'hat' to dequip"), 1);
    // Ring and sword are not traced items, so they leave event lines without hook lines. For the
    // others the hook comes before the event, and the old item is off before the new one goes on.
    EXPECT_EQ(trace, (std::vector<std::string>{"on amulet", "equipped amulet", "equipped ring", "off amulet",
                                               "dequipped amulet", "on boots", "equipped boots", "dequipped ring",
                                               "equipped sword", "off boots", "dequipped boots"}));
}

TEST_F(CharacterEquipmentTest, WornStatsReachTheCharactersFinalStats) {
    GameCharacter* npc = MakeCharacter("npc");
    npc->equipment->EquipItem("finger", std::string_view("ring"));
    npc->equipment->EquipItem("weapon", std::string_view("sword"));
    // 100 of the character's own plus the ring's fixed 20.
    EXPECT_EQ(npc->health()->maxHealth, 120);
    // The sword's fixed 10 alone: the ring's craft stat for damage adds nothing to a ring equipped
    // by id.
    EXPECT_EQ(npc->finalStats().GetStatValue("damage"), 10);
    npc->equipment->DequipItem("finger");
    EXPECT_EQ(npc->health()->maxHealth, 100);
    EXPECT_EQ(npc->equipment->stats.Count(), 1);
}

TEST_F(CharacterEquipmentTest, EachItemIsPutOnOnceWhicheverStartComesFirst) {
    Prefs().SetString("npc.saveData", R"({"equipment":{"list":[
        {"slot":"neck","item":{"id":"amulet"}},{"slot":"feet","item":{"id":"boots","level":7}}]}})");
    for (bool moduleFirst : {false, true}) {
        trace.clear();
        engine::SceneObject* object = MakeRig("npc");
        // Placing the module before the character exists lets it start first. In the other pass
        // the set-up below adds it.
        CharacterEquipment* placed = moduleFirst ? object->AddComponent<CharacterEquipment>() : nullptr;
        GameCharacter* npc = Make<GameCharacter>(
            "npc",
            [&](GameCharacter& c) {
                CharacterEquipment::DefaultEquipmentSlot feet;
                feet.slot = "feet";
                // A default slot points at the database's asset, not at an instance made for this
                // character.
                feet.item = dynamic_cast<GameEquipableItem*>(Tavik::ItemSystem::ItemDatabase::Get("boots"));
                c.equipment = placed ? placed : c.sceneObject()->AddComponent<CharacterEquipment>();
                c.equipment->defaultEquipment.push_back(feet);
            },
            object);
        // One frame lets the starts run before anything is counted.
        Frames(1);
        const std::string order = moduleFirst ? "module first" : "character first";
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "on amulet"), 1) << order;
        // The saved boots in the default's slot give way to a fresh default. When the module
        // starts first the saved pair is put on and taken off before the default goes on.
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "on boots"), moduleFirst ? 2 : 1) << order;
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "off boots"), moduleFirst ? 1 : 0) << order;
        // The saved boots have level 7, so level 0 proves that the default pair is the one worn.
        EXPECT_EQ(npc->equipment->GetItemInSlot("feet")->level, 0) << order;
        EXPECT_EQ(npc->equipment->GetItemInSlot("feet")->owner.Get(), npc) << order;
        // 100 + 10 for the amulet + 10 for one pair of boots. Stats left behind by the saved pair
        // would make it 130.
        EXPECT_EQ(npc->health()->maxHealth, 120) << order;
        // Removes this pass's character before the next pass builds another of the same name and
        // type from the same record.
        engine::DestroyImmediate(object);
    }
}

TEST_F(CharacterEquipmentTest, EquippingAndDequippingSaveAtOnceButLoadingAndDefaultsDoNot) {
    GameCharacter* npc = MakeCharacter("npc", [&](GameCharacter& c) {
        c.equipment = c.sceneObject()->AddComponent<CharacterEquipment>();
        c.equipment->defaultEquipment.push_back({"weapon", sword});
    });
    Frames(1);
    ASSERT_TRUE(npc->equipment->hasWeaponEquipped());
    // Checked before the first explicit change, since that change writes the key.
    EXPECT_FALSE(Prefs().HasKey("npc.saveData"));

    // This save writes the whole equipment, so the default sword enters the record together with
    // the ring.
    npc->equipment->EquipItem("neck", Equipable("ring"));
    EXPECT_EQ(engine::Json::Dump(SavedEquipment("npc")),
              R"({"list":[{"slot":"weapon","item":{"id":"sword","value":0,"level":0,"rarity":0,"stats":[]}},)"
              R"({"slot":"neck","item":{"id":"ring","value":0,"level":0,"rarity":0,"stats":[]}}]})");
    // The returned item is dropped, which frees the sword. The record is already down to the ring.
    npc->equipment->DequipItem("weapon");
    EXPECT_EQ(SavedEquipment("npc")["list"].size(), 1u);

    // A second character of the type reads it back; its load saves nothing.
    const std::string before = Prefs().GetString("npc.saveData");
    GameCharacter* again = MakeCharacter("npc");
    EXPECT_EQ(again->equipment->GetItemInSlot("neck")->type, "ring");
    EXPECT_EQ(again->health()->maxHealth, 120);
    EXPECT_EQ(Prefs().GetString("npc.saveData"), before);
}

TEST_F(CharacterEquipmentTest, ADamagedRecordSkipsUnknownAndUnfitElementsAndLoadsTheRest) {
    // Of seven elements one loads. The others fail on an unknown id, an item that cannot be
    // equipped, a missing slot, a slot already taken by the ring, a missing item, and an element
    // that is not an object.
    Prefs().SetString("npc.saveData", R"({"equipment":{"list":[
        {"slot":"weapon","item":{"id":"laser"}},
        {"slot":"pocket","item":{"id":"apple"}},
        {"item":{"id":"ring"}},
        {"slot":"finger","item":{"id":"ring","rarity":2}},
        {"slot":"finger","item":{"id":"amulet"}},
        {"slot":"feet"},
        "boots"
    ]}})");
    // Capturing must begin before the character is made, because the record is loaded during its
    // creation.
    engine::LogCapture log;
    GameCharacter* npc = MakeCharacter("npc");
    EXPECT_EQ(SlotNames(*npc->equipment), (std::vector<std::string>{"finger=ring"}));
    // Rarity 2 comes back from the record and shows as the "Unique" prefix.
    EXPECT_EQ(npc->equipment->GetItemInSlot("finger")->displayName(), "Unique Ring");
    EXPECT_EQ(npc->health()->maxHealth, 120);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "Equipment"), 6);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "'laser'"), 1);
}

}  // namespace
}  // namespace worldtest
