// Inventory modules: limits, the two books, animated adds and transfers, saving and loading
// a character's currency and resource inventories as one record.
//
// Sections:
//   1. Limits and amounts
//   2. Flights: the real amount at once, the displayed one as items land
//   3. Transfers
//   4. Saving and loading the whole record

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/serialization/Json.h"
#include "tests/framework/data/InventoryFixture.h"

namespace Tavik::Core::testing {
namespace {

using InventoryModuleTest = InventoryFixture;

// ---- 1. Limits and amounts --------------------------------------------------------------

TEST_F(InventoryModuleTest, AddsAreCutByTheTotalAndTheKindLimit) {
    struct Case {
        const char* name;
        // A limit of 0 means that the loop sets none. The expected result is the smallest of the
        // amount asked for and the room under each limit: 10 - 8 leaves 2 of the 5.
        double totalLimit, kindLimit, holding, add;
        bool allowOverflow;
        double applied;
    };
    const Case cases[] = {
        {"total 10 holding 8", 10, 0, 8, 5, false, 2},
        {"total 10 holding 8, overflow", 10, 0, 8, 5, true, 5},
        {"kind max 3 holding 2", 0, 3, 2, 5, false, 1},
        {"kind max 3 holding 3", 0, 3, 3, 5, false, 0},
        {"no limits", 0, 0, 2, 2.5, false, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::PreferenceStore::Current().DeleteAll();  // each case starts without a record
        TestCharacter* hero = MakeCharacter();
        EntityResourceInventory& wood = *hero->resources;
        // The holding goes in before the limits, so it cannot be cut itself.
        wood.AddAmount(ResourceReference("wood"), c.holding);
        if (c.totalLimit > 0) wood.SetTotalLimit(c.totalLimit);
        if (c.kindLimit > 0) wood.SetLimit(ResourceReference("wood"), c.kindLimit);
        // Resources are not rounded when added: without limits 2.5 is applied as 2.5, unlike a
        // plain quantity, which would round it to 3.
        EXPECT_DOUBLE_EQ(wood.AddAmount(ResourceReference("wood"), c.add, c.allowOverflow), c.applied);
        engine::DestroyImmediate(hero->sceneObject());
    }
}

TEST_F(InventoryModuleTest, FullEmptyAndConsumingMoreThanIsHeld) {
    EntityResourceInventory& inventory = *MakeCharacter()->resources;
    EXPECT_TRUE(inventory.isEmpty());
    inventory.SetTotalLimit(10);
    inventory.AddAmount(ResourceReference("wood"), 8);
    EXPECT_FALSE(inventory.isFull());
    inventory.AddAmount(ResourceReference("stone"), 5);
    EXPECT_TRUE(inventory.isFull());
    // 8 of 10 places were taken by wood, so 2 of the 5 stones fit.
    EXPECT_DOUBLE_EQ(inventory.GetAmount(ResourceReference("stone")), 2);

    std::vector<double> removed;
    inventory.onItemRemoved.Add([&](const ResourceQuantity& q) { removed.push_back(q.amount()); });
    EXPECT_DOUBLE_EQ(inventory.ConsumeAmount(ResourceReference("wood"), 20), 8);
    // Two stones are held and 1.5 are asked for. The change of -1.5 rounds up to -1, so one stone
    // goes and one remains.
    EXPECT_DOUBLE_EQ(inventory.ConsumeAmount(ResourceReference("stone"), 1.5), 1);  // whole units only
    // The event reports what really left, as a positive number: 8 and not the 20 requested.
    EXPECT_EQ(removed, (std::vector<double>{8, 1}));
    // A consumed-out kind keeps its entry at 0, so the saved object still names it.
    EXPECT_EQ(engine::Json::Dump(inventory.SerializeJSON()), R"({"wood":0,"stone":1})");
    EXPECT_DOUBLE_EQ(inventory.GetDisplayedAmount(ResourceReference("wood")), 0);
}

TEST_F(InventoryModuleTest, ClearingAKindWithoutAnEntryStillAnnouncesAndSaves) {
    TestCharacter* hero = MakeCharacter();
    hero->currencies->AddAmount(CurrencyReference("money"), 5);
    // The record written by the money above is erased, so finding money again below proves that
    // Clear saved.
    engine::PreferenceStore::Current().DeleteAll();
    int changed = 0;
    hero->resources->onContentsChanged.Add([&] { ++changed; });
    hero->resources->Clear(ResourceReference("stone"));
    EXPECT_EQ(changed, 1);
    // The save covers the whole character: clearing a resource writes the currencies too.
    EXPECT_NE(Record().find("\"money\":5"), std::string::npos);

    hero->resources->AddAmount(ResourceReference("wood"), 3);
    hero->resources->AddAmount(ResourceReference("stone"), 3);
    hero->resources->Clear(std::vector<ResourceReference>{ResourceReference("wood")});
    // Clearing removes the entry, where consuming to zero keeps it. The displayed book has to lose
    // it as well, or the two would differ.
    EXPECT_EQ(hero->resources->contents().size(), 1u);
    EXPECT_EQ(hero->resources->displayedContents().size(), 1u);
}

// ---- 2. Flights -------------------------------------------------------------------------

TEST_F(InventoryModuleTest, AnimatedAddChangesTheRealAmountAtOnceAndTheDisplayedOneAsItemsLand) {
    TestCharacter* hero = MakeCharacter();
    engine::SceneObject* chest = engine::SceneObject::Create("Chest");
    chest->transform()->SetPosition({5, 0, 0});
    EntityCurrencyInventory& wallet = *hero->currencies;

    std::vector<double> shown;
    // Notes the displayed amount at each event, so the test sees every intermediate value and not
    // just the last.
    wallet.onDisplayedContentsChanged.Add([&] { shown.push_back(wallet.GetDisplayedAmount(CurrencyReference("money"))); });
    int called = 0;
    const double applied =
        wallet.AddAmount(CurrencyReference("money"), 1000, chest->transform(), false, [&] { ++called; }, 5);
    EXPECT_DOUBLE_EQ(applied, 1000);
    EXPECT_DOUBLE_EQ(wallet.GetAmount(CurrencyReference("money")), 1000);
    EXPECT_NE(Record().find("\"money\":1000"), std::string::npos);  // saved at once
    EXPECT_DOUBLE_EQ(wallet.GetDisplayedAmount(CurrencyReference("money")), 0);

    Frames(20);  // one second: no item has landed yet
    EXPECT_DOUBLE_EQ(wallet.GetDisplayedAmount(CurrencyReference("money")), 0);
    // Another one and a half seconds, enough for all five items to land.
    Frames(30);
    // The callback belongs to the whole flight and not to single items.
    EXPECT_EQ(called, 1);
    // One unit per landed item, then level with the real amount.
    EXPECT_EQ(shown, (std::vector<double>{1, 2, 3, 4, 5, 1000}));
}

TEST_F(InventoryModuleTest, AnimatedAddThatAppliesNothingFliesNothing) {
    TestCharacter* hero = MakeCharacter();
    // A limit of 1 with one piece held leaves no room, so the animated add below applies 0.
    hero->resources->SetTotalLimit(1);
    hero->resources->AddAmount(ResourceReference("wood"), 1);
    int called = 0;
    EXPECT_DOUBLE_EQ(hero->resources->AddAmount(ResourceReference("wood"), 3, hero->transform(), false, [&] { ++called; }), 0);
    // Three seconds, longer than the complete flight in the test above, so a flight started by
    // mistake would have shown itself.
    Frames(60);
    // A caller cannot count on the callback: it stays silent when nothing was applied, and the
    // return value of 0 is the sign to look at.
    EXPECT_EQ(called, 0);
    EXPECT_EQ(TransferAnimation::instance()->batchedItemCount(), 0u);
}

TEST_F(InventoryModuleTest, AFlightOfNoItemsFinishesAtOnceInsteadOfWaitingForEver) {
    TestCharacter* hero = MakeCharacter();
    int called = 0;
    hero->currencies->AddAmount(CurrencyReference("gems"), 4, hero->transform(), false, [&] { ++called; }, 0);
    // No frame has run since the add. With 0 items there is no landing to wait for, so the
    // callback and the displayed amount are settled inside the call.
    EXPECT_EQ(called, 1);
    EXPECT_DOUBLE_EQ(hero->currencies->GetDisplayedAmount(CurrencyReference("gems")), 4);
}

// ---- 3. Transfers -----------------------------------------------------------------------

TEST_F(InventoryModuleTest, TransferMovesWhatTheSourceHoldsAndTheTargetTakes) {
    TestCharacter* source = MakeCharacter("Source");
    TestCharacter* target = MakeCharacter("Target");
    // Both characters start as "hero" and would write to the same record. A type of its own gives
    // the target a separate one.
    target->type = "target";
    source->resources->AddAmount(ResourceReference("wood"), 4);
    // The source holds 4 of the 7 asked for, so 4 move and it ends at 0.
    EXPECT_DOUBLE_EQ(source->resources->Transfer(*target->resources, ResourceReference("wood"), 7, false), 4);
    EXPECT_DOUBLE_EQ(source->resources->GetAmount(ResourceReference("wood")), 0);
    EXPECT_DOUBLE_EQ(target->resources->GetAmount(ResourceReference("wood")), 4);

    target->resources->SetTotalLimit(5);
    source->resources->AddAmount(ResourceReference("wood"), 4);
    // Without an amount all that is held is offered. The target has 4 of 5, so it takes one and
    // the source keeps 3.
    EXPECT_DOUBLE_EQ(source->resources->Transfer(*target->resources, ResourceReference("wood"), false), 1);
    EXPECT_DOUBLE_EQ(source->resources->GetAmount(ResourceReference("wood")), 3);

    // A fraction moves whole units only: nothing is made out of nothing.
    source->resources->Transfer(*target->resources, ResourceReference("wood"), 2.5, false, nullptr, std::nullopt, true);
    // The sum is checked and not the split: 3 in the source and 5 in the target make 8 before the
    // call, and it has to be 8 after it.
    EXPECT_DOUBLE_EQ(source->resources->GetAmount(ResourceReference("wood")) +
                         target->resources->GetAmount(ResourceReference("wood")),
                     8);

    // The source's displayed book counts down unseen while the target's items fly.
    Frames(60);
    // After three seconds the flights are over, and on both sides the displayed amount has to
    // equal the real one.
    EXPECT_DOUBLE_EQ(source->resources->GetDisplayedAmount(ResourceReference("wood")),
                     source->resources->GetAmount(ResourceReference("wood")));
    EXPECT_DOUBLE_EQ(target->resources->GetDisplayedAmount(ResourceReference("wood")),
                     target->resources->GetAmount(ResourceReference("wood")));
}

// ---- 4. Saving and loading --------------------------------------------------------------

TEST_F(InventoryModuleTest, ACharacterSavesBothInventoriesAndLoadsThemWhole) {
    TestCharacter* hero = MakeCharacter();
    // A new character's resource inventory saves an empty object, which the record leaves out.
    hero->currencies->AddAmount(CurrencyReference("money"), 1250);
    // Gems appear at 0 although none were added: the currency inventory has an entry for each
    // currency in the database, while resources get one when first added.
    EXPECT_EQ(Record(), R"({"currencies":{"money":1250,"gems":0}})");
    hero->resources->AddAmount(ResourceReference("wood"), 7);
    const std::string saved = Record();
    EXPECT_EQ(saved, R"({"currencies":{"money":1250,"gems":0},"inventory.resources":{"wood":7}})");
    // The first character goes before the second is made, so the second can get its amounts only
    // from the record.
    engine::DestroyImmediate(hero->sceneObject());

    // Loading the currencies raises their change events, which ask the owner to save while
    // the resources are not loaded yet; the held-back save keeps the record intact.
    TestCharacter* again = MakeCharacter();
    // No load is called here: creating the character already did it.
    EXPECT_DOUBLE_EQ(again->currencies->GetAmount(CurrencyReference("money")), 1250);
    EXPECT_DOUBLE_EQ(again->resources->GetAmount(ResourceReference("wood")), 7);
    // Loading fills the displayed book too, with no flight to wait for.
    EXPECT_DOUBLE_EQ(again->resources->GetDisplayedAmount(ResourceReference("wood")), 7);
    // An equal record shows that loading wrote nothing incomplete. A save made between the two
    // modules would have dropped the wood.
    EXPECT_EQ(Record(), saved);
}

TEST_F(InventoryModuleTest, LoadingCurrenciesRoundsUpAndDropsUnknownIds) {
    // Has to be stored before the character is made, since creation is when the record is read.
    engine::PreferenceStore::Current().SetString("hero.saveData",
                                                 R"({"currencies":{"money":12.5,"coins":4,"gems":"x"}})");
    TestCharacter* hero = MakeCharacter();
    // 12.5 is rounded up to 13 on this path, although the quantity's own DeserializeJSON keeps
    // 12.5.
    EXPECT_DOUBLE_EQ(hero->currencies->GetAmount(CurrencyReference("money")), 13);
    // The stored value is text and not a number, so gems stay at their initial 0 and the other
    // entries still load.
    EXPECT_DOUBLE_EQ(hero->currencies->GetAmount(CurrencyReference("gems")), 0);
    EXPECT_EQ(hero->currencies->Get("coins"), nullptr);
    EXPECT_EQ(hero->currencies->money()->amount(), 13);
    // The database of this fixture has no such currency, so the accessor gives null and callers
    // have to check for it.
    EXPECT_EQ(hero->currencies->energy(), nullptr);

    // Loading resources takes amounts exactly as stored.
    hero->resources->DeserializeJSON(engine::JsonNode{{"wood", 2.5}});
    EXPECT_DOUBLE_EQ(hero->resources->GetAmount(ResourceReference("wood")), 2.5);
    // Both books take the fraction, so the displayed amount matches from the start.
    EXPECT_DOUBLE_EQ(hero->resources->GetDisplayedAmount(ResourceReference("wood")), 2.5);
}

TEST_F(InventoryModuleTest, AChangeMadeDirectlyOnACurrencySavesTheOwner) {
    TestCharacter* hero = MakeCharacter();
    int changed = 0;
    hero->currencies->onContentsChanged.Add([&] { ++changed; });
    // Get hands out the inventory's own quantity and not a copy. The inventory listens to it, so a
    // change made past AddAmount is still announced and saved.
    hero->currencies->Get("gems")->Add(3);
    // One addition raises two events on the quantity, added and changed, but the inventory reports
    // it once.
    EXPECT_EQ(changed, 1);
    EXPECT_NE(Record().find("\"gems\":3"), std::string::npos);
}

}  // namespace
}  // namespace Tavik::Core::testing
