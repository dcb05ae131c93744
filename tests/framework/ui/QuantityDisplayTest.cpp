// Quantity displays (visibility, model stack, colour by the local player's holdings) and UI
// lists built from a hidden template row.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/UIText.h"
#include "framework/ui/BaseUIList.h"
#include "framework/ui/CurrencyDisplay.h"
#include "tests/framework/data/InventoryFixture.h"
#include "world/characters/BasePlayerCharacter.h"

namespace Tavik::Core::testing {
namespace {

// Builds a price display with a text label and a model stack on top of the inventory fixture. All
// its objects are made anew in SetUp, so amounts and visibility do not carry over between tests.
class QuantityDisplayTest : public InventoryFixture {
protected:
    void SetUp() override {
        InventoryFixture::SetUp();
        engine::SceneObject* root = engine::SceneObject::Create("Price");
        shown = engine::SceneObject::Create("Shown", root->transform());
        label = shown->AddComponent<engine::UIText>();
        stack = shown->AddComponent<ObjectStackRenderer>();
        // The root stays inactive while the display is added and its fields are filled, so the
        // creation callback that runs on activation finds them set.
        root->SetActive(false);
        display = root->AddComponent<CurrencyDisplay>();
        display->displayBaseObject = shown;
        display->displayAmount = label;
        display->modelStack = stack;
        display->defaultResourcesPerStack = 3;
        display->affordableColor = engine::Color(0, 1, 0, 1);
        display->unaffordableColor = engine::Color(1, 0, 0, 1);
        root->SetActive(true);
    }
    engine::SceneObject* shown = nullptr;
    engine::UIText* label = nullptr;
    ObjectStackRenderer* stack = nullptr;
    CurrencyDisplay* display = nullptr;
};

TEST_F(QuantityDisplayTest, ShowsTheAmountAndHidesZeroOrWhenTurnedOff) {
    display->SetReference(CurrencyReference("money"), 7);
    EXPECT_EQ(label->text, "$7");
    EXPECT_EQ(stack->count, 3);  // 7 units at 3 per model
    EXPECT_EQ(stack->objectMesh, mesh);
    // Zero units per model must not lead to a division by zero; the stack then shows one model per
    // unit, 7 for 7.
    display->SetAmountPerStack(0);
    EXPECT_EQ(stack->count, 7);

    display->SetAmount(0);
    EXPECT_FALSE(shown->activeSelf());
    EXPECT_EQ(stack->count, 0);
    // Being turned off wins over the amount: 5 would normally show, but the object stays hidden.
    // The amount is still remembered, so turning it back on shows the display without another
    // SetAmount.
    display->SetVisible(false);
    display->SetAmount(5);
    EXPECT_FALSE(shown->activeSelf());
    display->SetVisible(true);
    EXPECT_TRUE(shown->activeSelf());
}

TEST_F(QuantityDisplayTest, ColourFollowsThePlayersHoldings) {
    engine::SceneObject::Create("Player")->AddComponent<BasePlayerCharacter>();
    BasePlayerCharacter* player = BasePlayerCharacter::localPlayer.Get();
    ASSERT_NE(player, nullptr);
    // Leaves the player one unit short of the price of 50.
    player->currencies->AddAmount(CurrencyReference("money"), 49);

    display->colorBasedOnPlayersResources = true;
    display->SetReference(CurrencyReference("money"), 50);
    EXPECT_EQ(label->color, display->unaffordableColor);
    player->currencies->AddAmount(CurrencyReference("money"), 1);  // no further call needed
    // 49 + 1 equals the price exactly, and that already counts as affordable.
    EXPECT_EQ(label->color, display->affordableColor);

    display->colorType = ColorType::REQUIRE_MORE_THAN_ZERO;
    // Holdings fall to 50 - 49 = 1, far below the price but above zero, which is all this colour
    // type asks for.
    player->currencies->ConsumeAmount(CurrencyReference("money"), 49);
    EXPECT_EQ(label->color, display->affordableColor);
}

// A row that counts its calls.
struct NameRow : UI::BaseUIListItem<std::string> {
    // Static because the rows are gone once the list is cleared, so a counter inside a row could
    // not be read then.
    static inline int removed = 0;
    int refreshed = 0;
    void OnRemoved() override { ++removed; }
    void Refresh() override { ++refreshed; }
    const std::string& name() const { return data; }
};
// Forwards to the base list's own calls. BuildList comes before the first AddItem.
struct NameList : UI::BaseUIList<NameRow, std::string> {
    void Build(const std::vector<std::string>& names) {
        BuildList();
        for (const std::string& n : names) AddItem(n);
    }
    void Empty() { ClearList(); }
};

TEST_F(QuantityDisplayTest, ListRowsAreCopiesOfTheHiddenTemplate) {
    engine::SceneObject* panel = engine::SceneObject::Create("Panel");
    engine::SceneObject* rowTemplate = engine::SceneObject::Create("Row", panel->transform());
    NameRow* templateRow = rowTemplate->AddComponent<NameRow>();
    panel->SetActive(false);
    NameList* list = panel->AddComponent<NameList>();
    list->listItem = templateRow;
    panel->SetActive(true);
    EXPECT_FALSE(rowTemplate->activeSelf());

    list->Build({"a", "b"});
    ASSERT_EQ(list->list().size(), 2u);
    EXPECT_EQ(list->list()[1]->name(), "b");
    EXPECT_EQ(list->list()[1]->refreshed, 1);
    // The template keeps child index 0, so the row at list index 1 is child 2.
    EXPECT_EQ(panel->transform()->GetChild(2), list->list()[1]->transform());
    list->RefreshListItems();
    EXPECT_EQ(list->list()[0]->refreshed, 2);

    // The counter is shared by all rows, so it is zeroed just before the clear. The 2 expected
    // below is then one call per row, with none for the template.
    NameRow::removed = 0;
    list->Empty();
    EXPECT_EQ(NameRow::removed, 2);
    EXPECT_TRUE(list->list().empty());
    EXPECT_FALSE(rowTemplate->activeSelf());
}

}  // namespace
}  // namespace Tavik::Core::testing
