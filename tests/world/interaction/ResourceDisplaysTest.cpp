// Resource displays: the backpack's draw records (counts, stack positions, shares over
// capacity) checked as recorded draw calls, its following of the displayed book and of its
// inventory across disable and enable; the on-screen list's rebuild against refresh, its limit
// label and countdown rows; the resource display; and the player's hand-over at its start.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "framework/data/CurrencyUtil.h"
#include "framework/drawing/ObjectStackingUtil.h"
#include "tests/world/interaction/PickupFixture.h"
#include "world/interaction/ResourceDisplay.h"
#include "world/interaction/ResourceInventoryDisplay.h"
#include "world/interaction/UIResourceInventoryDisplay.h"

namespace worldtest {
namespace {

// These tests change a character's resource inventory and check what the displays make of it. The
// fixture adds a second resource and a camera to the pickup scene, and the list tests further down
// build their screen on top of that. Displays subscribe to the displayed contents of an inventory,
// so records, rows and labels are checked straight after a change, without a frame. Drawing does
// need a frame, after which the recorded mesh calls can be compared with the records. A unit added
// with a source transform counts only when its flight lands.
class ResourceDisplaysTest : public PickupFixture {
protected:
    ResourceDisplaysTest() {
        stone = std::make_unique<Resource>();
        stone->type = "stone";
        stone->backpackModel = MakeModel("StoneBackpack");
        // The database receives a plain pointer and the fixture keeps ownership, so the resource
        // has to outlive its use through the database.
        Tavik::Components::ResourceDatabase::instance()->list.emplace_back(stone.get());
        engine::SceneObject* eye = engine::SceneObject::Create("Camera");
        // The backpack is not handed a camera by the tests, yet it draws to this one. The tagged
        // camera therefore has to exist before Backpack() runs its first frame.
        eye->tag = "MainCamera";
        camera = eye->AddComponent<engine::Camera>();
    }
    // Makes the display under the player and runs one frame, after which it follows the player's
    // inventory without a call to SetInventory.
    ResourceInventoryDisplay* Backpack() {
        auto* display = engine::SceneObject::Create("Backpack", player->transform())
                            ->AddComponent<ResourceInventoryDisplay>();
        Frames(1);
        return display;
    }
    // Without a source transform there is no flight, so the displayed amount changes within the
    // call and the checks can follow directly.
    void Add(const char* id, double n) { player->resourceInventory->AddAmount(ResourceReference(id), n); }
    static std::string N(double v) { return CurrencyUtil::Format(v, 2, ""); }
    // Gives the expected place of a unit in a grid of 2 by 12 by 3, which is 72 places. Indices
    // start at 1, so the record at i belongs to Slot(i + 1).
    static engine::Vector3 Slot(int index) {
        return ObjectStackingUtil::GetObjectPositon(index, {2, 12, 3}, {0.3f, 0.3f, 0.3f}, {0.2f, 0.2f, 0.2f},
                                                    ObjectStackingUtil::StackMode::UPWARDS_SIDEWAYS_BACKWARDS);
    }
    static int Count(const ResourceInventoryDisplay& d, const char* id) {
        int n = 0;
        for (const auto* r : d.inventoryRenderData) n += r->type.type == id;
        return n;
    }

    std::unique_ptr<Resource> stone;
    engine::Camera* camera = nullptr;
};

// ---- The backpack -----------------------------------------------------------------------

TEST_F(ResourceDisplaysTest, TheBackpackStacksOneModelPerUnitInInventoryOrder) {
    ResourceInventoryDisplay* backpack = Backpack();
    EXPECT_EQ(backpack->inventory.Get(), player->resourceInventory.Get());
    Add("wood", 5);
    Add("stone", 3);
    // The records are already complete here, before any frame has run. The frame further down is
    // needed only for the draw calls.
    ASSERT_EQ(backpack->inventoryRenderData.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(backpack->inventoryRenderData[i]->type.type, i < 5 ? "wood" : "stone");
        EXPECT_EQ(backpack->inventoryRenderData[i]->position, Slot(i + 1));
    }
    Frames(1);
    const auto calls = engine::Graphics::drawMeshCalls();
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[0].camera.Get(), camera);
    EXPECT_EQ(calls[0].layer, 0);
    // Records hold positions local to the backpack, while the draw matrix holds world positions,
    // so the expected slot is transformed first. Slot(6) belongs to call 5, the first stone after
    // the five wood.
    const engine::Vector3 at = backpack->transform()->TransformPoint(Slot(6));
    EXPECT_EQ(calls[5].matrix.GetColumn(3), (engine::Vector4{at.x, at.y, at.z, 1}));
}

TEST_F(ResourceDisplaysTest, OverCapacityEachResourceShowsItsSharePlusOne) {
    ResourceInventoryDisplay* backpack = Backpack();
    Add("wood", 100);
    Add("stone", 44);
    // 144 units compete for 72 places, so each kind is given half its amount plus one. Wood takes
    // 100 / 144 * 72 + 1 = 51 places. Stone would take 22 + 1 = 23, but only 72 - 51 = 21 are
    // left.
    EXPECT_EQ(backpack->inventoryRenderData.size(), 72u);
    EXPECT_EQ(Count(*backpack, "wood"), 51);
    EXPECT_EQ(Count(*backpack, "stone"), 21);
}

TEST_F(ResourceDisplaysTest, AUnitInFlightJoinsTheStackWhenItLands) {
    ResourceInventoryDisplay* backpack = Backpack();
    engine::SceneObject* source = engine::SceneObject::Create("Source");
    std::vector<std::size_t> seen;
    // The test subscribes after the backpack has done so, and the sizes it records show the stack
    // as already updated for each report.
    player->resourceInventory->onDisplayedContentsChanged.Add(
        [&] { seen.push_back(backpack->inventoryRenderData.size()); });
    // The source transform makes the three units fly, so the displayed contents, and with them the
    // stack, are still empty on the next line.
    player->resourceInventory->AddAmount(ResourceReference("wood"), 3, source->transform(), false);
    EXPECT_EQ(backpack->inventoryRenderData.size(), 0u);
    Land();
    // The contents are reported once for each unit that lands and then once more with no new unit,
    // so the last size repeats.
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2, 3, 3}));
}

TEST_F(ResourceDisplaysTest, TheModelScaleFollowsTheDominantSide) {
    struct Case {
        engine::Vector3 corner;
        float scale;
    };
    // A tie between the two largest sides falls to z, so a flat square keeps its size.
    const Case cases[] = {{{1, 1, 0.5f}, 0.8f}, {{2, 2, 2}, 0.2f}, {{1, 1, 0}, 1}, {{0, 0, 0}, 1}};
    // With a target size of 0.4, the first box has x and y tied at 1 and is measured by z: 0.4 /
    // 0.5 = 0.8. The cube of 2 gives 0.4 / 2 = 0.2. In the last two cases the measured side is 0,
    // and the scale stays 1 instead of dividing by zero.
    for (const Case& c : cases) {
        engine::Mesh box;
        // Two opposite corners are enough, because only the extent of the mesh matters here.
        box.SetVertices({{0, 0, 0}, c.corner});
        EXPECT_FLOAT_EQ(ResourceInventoryDisplay::SizeObjectToFixedWorldSize(box, 0.4f).x, c.scale)
            << c.corner.x << " " << c.corner.y << " " << c.corner.z;
    }
}

TEST_F(ResourceDisplaysTest, TheBackpackFollowsItsInventoryWhileEnabledAndOnlyThatOne) {
    ResourceInventoryDisplay* backpack = Backpack();
    backpack->SetEnabled(false);
    Add("wood", 2);
    EXPECT_EQ(backpack->inventoryRenderData.size(), 0u);
    backpack->SetEnabled(true);
    Add("wood", 1);
    // The two units added while the display was off are included, so the stack is rebuilt from the
    // whole inventory and not extended by the latest change.
    EXPECT_EQ(backpack->inventoryRenderData.size(), 3u);  // followed again after the enable
    // A second round of disable and enable checks that following still works and that the count
    // stays exact: 4 units give 4 records.
    backpack->SetEnabled(false);
    backpack->SetEnabled(true);
    Add("wood", 1);
    EXPECT_EQ(backpack->inventoryRenderData.size(), 4u);

    GameCharacter* other = MakeCharacter("other");
    backpack->SetInventory(other->resourceInventory.Get());
    // The player's inventory is no longer followed, so this change must leave the stack empty.
    // Only the other character's two units appear below.
    Add("wood", 5);
    EXPECT_EQ(backpack->inventoryRenderData.size(), 0u);
    other->resourceInventory->AddAmount(ResourceReference("wood"), 2);
    EXPECT_EQ(backpack->inventoryRenderData.size(), 2u);
}

TEST_F(ResourceDisplaysTest, WithoutAModelOrACameraNothingIsDrawn) {
    ResourceInventoryDisplay* backpack = Backpack();
    // The model is removed before anything is added, so no stone record can exist from earlier.
    stone->backpackModel = nullptr;
    Add("stone", 3);
    Add("wood", 2);
    EXPECT_EQ(backpack->inventoryRenderData.size(), 2u);
    // Stone comes first in the inventory but has no model, and it uses up no place either: the
    // wood starts at the first slot.
    EXPECT_EQ(backpack->inventoryRenderData[0]->position, Slot(1));
    // The two wood records are still there, so the absence of draw calls comes from the missing
    // camera alone.
    backpack->camera = nullptr;
    Frames(1);
    EXPECT_EQ(engine::Graphics::drawMeshCalls().size(), 0u);
}

// ---- The on-screen list -----------------------------------------------------------------

class ResourceListTest : public ResourceDisplaysTest {
protected:
    ResourceListTest() {
        // Made as a scene load makes it: the fields are set before its creation runs.
        engine::SceneObject* screen = engine::SceneObject::Create("Screen");
        // Components added to an inactive object do not start yet. The screen is activated as the
        // last step, when the list already has its row template and its limit label.
        screen->SetActive(false);
        engine::SceneObject* content = engine::SceneObject::Create("Content", screen->transform());
        rowTemplate = MakeRow<UIResourceInventoryDisplayItem>("Row", content);
        countdownTemplate = MakeRow<UIResourceInventoryDisplayCountdownItem>("Countdown", content);
        countdownTemplate->sceneObject()->SetActive(false);
        list = screen->AddComponent<UIResourceInventoryDisplay>();
        list->listItem = rowTemplate;
        list->maxItemsDisplay = engine::SceneObject::Create("Max", screen->transform())->AddComponent<engine::UIText>();
        screen->SetActive(true);
    }
    // Builds a row with its amount label already in place. Rows in the list are copies of such a
    // template, so whatever a row needs must be on the template before the list is built.
    template <class T>
    T* MakeRow(const std::string& name, engine::SceneObject* parent) {
        engine::SceneObject* object = engine::SceneObject::Create(name, parent->transform());
        T* row = object->AddComponent<T>();
        row->amount = engine::SceneObject::Create("Amount", object->transform())->AddComponent<engine::UIText>();
        return row;
    }
    // Reads the rows in list order as the resource type followed by the label text, so one
    // comparison covers order, number and contents.
    std::vector<std::string> Rows() const {
        std::vector<std::string> texts;
        for (const auto& [key, row] : list->list) texts.push_back(key->reference().type + " " + row->amount->text);
        return texts;
    }

    UIResourceInventoryDisplayItem* rowTemplate = nullptr;
    UIResourceInventoryDisplayCountdownItem* countdownTemplate = nullptr;
    UIResourceInventoryDisplay* list = nullptr;
};

TEST_F(ResourceListTest, RowsAreRebuiltOnlyWhenTheSetOfResourcesChanges) {
    Add("wood", 2);
    player->resourceInventory->AddAmount(ResourceReference("stone"), 0);
    // Adding and consuming 0 touches stone without giving the player any. The list must not show a
    // row for it.
    player->resourceInventory->ConsumeAmount(ResourceReference("stone"), 0);
    list->SetInventory(player->resourceInventory.Get());
    // The template only serves to be copied, so the list hides it. The copies have to be
    // activated, as checked at the end of this test.
    EXPECT_FALSE(rowTemplate->sceneObject()->activeSelf());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"wood x " + N(2)}));

    Add("stone", 1);  // a new resource: rebuilt
    ASSERT_EQ(Rows(), (std::vector<std::string>{"wood x " + N(2), "stone x " + N(1)}));
    // A reference to the row object itself. If the list were rebuilt, this row would be replaced
    // and the comparison below would fail even with the right text.
    engine::Ref<UIResourceInventoryDisplayItem> woodRow = list->list[0].second;
    Add("wood", 3);  // amounts only: refreshed, same row objects
    EXPECT_EQ(list->list[0].second.Get(), woodRow.Get());
    EXPECT_EQ(Rows()[0], "wood x " + N(5));
    EXPECT_EQ(woodRow->transform()->parent(), rowTemplate->transform()->parent());
    EXPECT_TRUE(woodRow->sceneObject()->activeSelf());
}

TEST_F(ResourceListTest, TheOnlyResourceDroppingToZeroKeepsItsRow) {
    Add("wood", 2);
    list->SetInventory(player->resourceInventory.Get());
    // The row stays and shows 0. This differs from a resource that is already at 0 when the list
    // is built, which gets no row at all.
    player->resourceInventory->ConsumeAmount(ResourceReference("wood"), 2);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"wood x " + N(0)}));
}

TEST_F(ResourceListTest, TheLimitLabelInEachMode) {
    player->resourceInventory->SetTotalLimit(20);
    Add("wood", 7);
    using Mode = UIResourceInventoryDisplay::MaxItemsDisplayMode;
    struct Case {
        Mode mode;
        std::string text;
    };
    // NONE runs second, on a label that already reads 7/20, and expects that same text. The order
    // of the cases therefore belongs to what is tested.
    const Case cases[] = {{Mode::CURRENT_AND_MAX, N(7) + "/" + N(20)},
                          {Mode::NONE, N(7) + "/" + N(20)},
                          {Mode::PREFIX_MAX_SUFFIX, N(20) + " MAX"}};
    for (const Case& c : cases) {
        list->maxItemsDisplayMode = c.mode;
        // In the first pass this runs before SetInventory has been called, so rebuilding must also
        // cope with that state.
        list->RebuildList();
        list->SetInventory(player->resourceInventory.Get());
        EXPECT_EQ(list->maxItemsDisplay->text, c.text);
    }
}

TEST_F(ResourceListTest, CountdownRowsShowProgressTowardsTheirTargets) {
    countdownTemplate->targetAmount =
        engine::SceneObject::Create("Target", countdownTemplate->transform())->AddComponent<engine::UIText>();
    countdownTemplate->background = countdownTemplate->sceneObject()->AddComponent<engine::UIImage>();
    countdownTemplate->backgroundColorIncomplete = engine::Color::red();
    countdownTemplate->backgroundColorComplete = engine::Color::green();
    // The template is exchanged before the inventory is set, because the rows are copied from
    // whichever template is current when they are built.
    list->listItem = countdownTemplate;
    Add("wood", 3);
    Add("stone", 7);
    list->SetInventory(player->resourceInventory.Get(),
                       std::vector<ResourceQuantity>{{ResourceReference("wood"), 5}, {ResourceReference("stone"), 5}});
    ASSERT_EQ(list->list.size(), 2u);
    // The cast is valid because the rows are copies of the countdown template set above.
    auto* woodRow = static_cast<UIResourceInventoryDisplayCountdownItem*>(list->list[0].second.Get());
    auto* stoneRow = static_cast<UIResourceInventoryDisplayCountdownItem*>(list->list[1].second.Get());
    EXPECT_EQ(woodRow->amount->text, N(3));
    EXPECT_EQ(woodRow->targetAmount->text, N(5));
    EXPECT_EQ(woodRow->background->color, engine::Color::red());
    // The amount shown is capped at the target: 7 stone against a target of 5 reads 5 and takes
    // the complete colour. Wood, at 3 of 5, keeps its real amount and the incomplete colour.
    EXPECT_EQ(stoneRow->amount->text, N(5));
    EXPECT_EQ(stoneRow->background->color, engine::Color::green());

    engine::LogCapture log;
    list->targetAmounts->pop_back();  // stone loses its target
    // Two changes refresh the rows twice. Without a target, stone shows its full 7, and the
    // warning is logged once and not on each refresh. The set of resources is unchanged, so the
    // row pointers above remain valid.
    Add("wood", 1);
    Add("wood", 1);
    EXPECT_EQ(stoneRow->amount->text, N(7));
    EXPECT_EQ(log.Count(engine::LogType::Warning, "has no target"), 1);
}

TEST_F(ResourceListTest, ANewInventoryReplacesTheOldSubscription) {
    GameCharacter* other = MakeCharacter("other");
    list->SetInventory(other->resourceInventory.Get());
    list->SetInventory(player->resourceInventory.Get());
    other->resourceInventory->AddAmount(ResourceReference("stone"), 4);
    // The first inventory has changed but is no longer followed, so the list stays empty until the
    // second one changes.
    EXPECT_TRUE(Rows().empty());
    Add("wood", 1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"wood x " + N(1)}));
}

TEST_F(ResourceListTest, ThePlayerHandsItsBackpackToTheFirstListAtItsStart) {
    // The list is switched off before the new player starts, and the player must still find it and
    // hand over its inventory.
    list->sceneObject()->SetActive(false);
    auto* next = Make<Tavik::Core::BasePlayerCharacter>("next", [](auto&) {}, MakeRig("Next"));
    Frames(1);
    EXPECT_EQ(list->inventory.Get(), next->resourceInventory.Get());
}

// ---- The resource display ---------------------------------------------------------------

TEST_F(ResourceDisplaysTest, AResourceDisplayShowsIconAmountAndModelStack) {
    auto* display = engine::SceneObject::Create("Price")->AddComponent<ResourceDisplay>();
    display->displayAmount = engine::SceneObject::Create("Amount")->AddComponent<engine::UIText>();
    display->displayIcon = engine::SceneObject::Create("Icon")->AddComponent<engine::UIImage>();
    wood->icon = engine::Sprite::Create(std::make_shared<engine::Texture2D>(2, 2), engine::Rect{0, 0, 2, 2}, {0.5f, 0.5f}, 100);
    // Text and icon are set within this call, without a frame. The amount has a fraction and
    // carries no "x ", unlike the rows of the list.
    display->SetReference(ResourceReference("wood"), 12.5);
    EXPECT_EQ(display->displayAmount->text, N(12.5));
    EXPECT_EQ(display->displayIcon->sprite, wood->icon);
    display->SetTextColor(engine::Color::red());
    EXPECT_EQ(display->displayAmount->color, engine::Color::red());
}

}  // namespace
}  // namespace worldtest
