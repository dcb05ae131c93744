// Quest helpers: items that follow the spawn rule, are collected by the player's touch once,
// are saved and stay gone after a restart; the target check; and the resource counter that
// waits for the player and adds whole gains.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Scene.h"
#include "framework/data/EntityResourceInventory.h"
#include "tests/world/quests/QuestFixture.h"
#include "world/quests/QuestHelpers.h"

namespace worldtest {
namespace {

using Tavik::Components::ManualProgressQuest;
using Tavik::Components::QuestCollectItem;
using Tavik::Components::QuestHelperCollectItems;
using Tavik::Components::QuestHelperCollectResources;
using Spawn = QuestHelperCollectItems::SpawnType;

// Builds a quest with items to collect and can take it down again without touching the store. A
// restart is therefore RemoveAll() followed by MakeBones(), and a fresh case also needs the
// records deleted in between.
class QuestHelpersTest : public QuestFixture {
protected:
    // A quest "bones" of `target` with `count` bone items in a row at x = 10, 12, ...; the
    // helper's component before the quest's when `helperFirst` (so it starts first).
    QuestHelperCollectItems* MakeBones(int count, double target, Spawn spawn, bool autoComplete = false,
                                       bool helperFirst = false) {
        // Holds back the components' creation until the function returns, so the id, target, spawn
        // rule and items set after AddComponent are in place when they are first read.
        engine::SceneLoadScope building;
        bones.clear();
        for (int i = 0; i < count; ++i) {
            engine::SceneObject* bone = MakeModel("Bone" + std::to_string(i));
            bone->SetActive(true);
            // The gap of 2 keeps the bones' triggers apart, so a player standing in one bone does
            // not touch the next.
            bone->transform()->SetPosition({10.0f + 2.0f * static_cast<float>(i), 0, 0});
            bones.push_back(bone);
        }
        engine::SceneObject* object = engine::SceneObject::Create("BonesQuest");
        if (helperFirst) object->AddComponent<QuestHelperCollectItems>();
        quest = object->AddComponent<ManualProgressQuest>();
        quest->id = "bones";
        quest->progressTargetValue = target;
        quest->autoComplete = autoComplete;
        auto* helper = helperFirst ? object->GetComponent<QuestHelperCollectItems>()
                                   : object->AddComponent<QuestHelperCollectItems>();
        helper->spawnType = spawn;
        for (engine::SceneObject* bone : bones) helper->items.emplace_back(bone);
        return helper;
    }
    std::vector<bool> Shown() const {
        std::vector<bool> shown;
        for (engine::SceneObject* bone : bones) shown.push_back(bone->activeSelf());
        return shown;
    }
    // Calls what a touch leads to directly, so the tests can collect any item without moving the
    // player or waiting for physics.
    void Touch(int i) { bones[static_cast<std::size_t>(i)]->GetComponent<QuestCollectItem>()->OnCollect(); }
    // Destroys at once and not at the end of a frame, so that a new set can be built under the
    // same names straight away. The list is emptied because its pointers are no longer valid.
    void RemoveAll() {
        for (engine::SceneObject* bone : bones) engine::DestroyImmediate(bone);
        engine::DestroyImmediate(quest->sceneObject());
        bones.clear();
    }

    engine::LogCapture log;
    std::vector<engine::SceneObject*> bones;
    ManualProgressQuest* quest = nullptr;
};

// ---- Items -------------------------------------------------------------------------------

TEST_F(QuestHelpersTest, ItemsFollowTheSpawnRuleAndAPlayersTouchCollectsOnce) {
    for (Spawn spawn : {Spawn::ITEMS_ALWAYS_PRESENT, Spawn::ITEMS_SPAWN_ON_ASSIGN}) {
        const bool always = spawn == Spawn::ITEMS_ALWAYS_PRESENT;
        SCOPED_TRACE(always ? "always present" : "on assign");
        MakeBones(2, 2, spawn);
        int collectable = 0;
        for (engine::SceneObject* bone : bones)
            bone->GetComponent<QuestCollectItem>()->onCollectable.listeners.Add([&] { ++collectable; });
        Frames(1);
        // Before the assignment the bones show only under the first rule; the expected vector is
        // the same flag twice.
        EXPECT_EQ(Shown(), std::vector<bool>(2, always));
        Touch(0);  // not assigned: refused, and the item may still be collected later
        EXPECT_EQ(Shown(), std::vector<bool>(2, always));
        EXPECT_EQ(quest->progress(), 0);

        quest->SetActive();
        EXPECT_EQ(Shown(), std::vector<bool>(2, true));
        // Each of the two items announces itself once on assignment, under both rules, including
        // the bones that were visible all along.
        EXPECT_EQ(collectable, 2);
        // The player walks into the first bone: its trigger fits the drawn unit box.
        auto* sphere = bones[0]->GetComponent<engine::SphereCollider>();
        EXPECT_TRUE(sphere->isTrigger());
        // Half the diagonal of a unit box is the square root of 3 divided by 2, about 0.866, so
        // the sphere reaches the box's corners.
        EXPECT_NEAR(sphere->radius(), 0.866f, 1e-3f);
        player->transform()->SetPosition({10.5f, 0.5f, 0.5f});
        // This collection comes from the trigger itself and not from Touch(), so physics needs a
        // few frames to notice the player.
        Frames(3);
        EXPECT_EQ(Shown(), (std::vector<bool>{false, true}));
        Touch(0);  // a second touch adds nothing
        EXPECT_EQ(quest->progress(), 1);
        // The next round puts new bones in the same places. A player left there would collect the
        // first one as soon as the quest is assigned.
        player->transform()->SetPosition({50, 0, 0});
        Frames(1);
        RemoveAll();
        // Without this the second round would load the first round's quest and items as already
        // collected.
        engine::PreferenceStore::Current().DeleteAll();
    }
}

TEST_F(QuestHelpersTest, AMismatchedTargetIsReportedAndTheItemsPastItAddNothing) {
    for (bool autoComplete : {false, true}) {
        SCOPED_TRACE(autoComplete ? "auto-completing" : "completed by hand");
        log.Clear();
        MakeBones(5, 4, Spawn::ITEMS_ALWAYS_PRESENT, autoComplete);
        // Five items against a target of 4. The mismatch is reported at creation, before any frame
        // has run, and the quest stays usable.
        EXPECT_EQ(log.Count(engine::LogType::Error, "Quest bones has mismatched target progress!"), 1);
        Frames(1);
        quest->SetActive();
        for (int i = 0; i < 5; ++i) Touch(i);
        EXPECT_EQ(quest->progress(), 4);
        // The fourth touch reaches the target. Completed by hand, the quest is still active, so
        // the fifth bone is taken but adds nothing. With auto-completion the fourth touch ends the
        // quest, so the fifth is refused and stays visible.
        EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, false, autoComplete}));
        EXPECT_EQ(quest->active(), !autoComplete);
        RemoveAll();
        engine::PreferenceStore::Current().DeleteAll();
    }
}

TEST_F(QuestHelpersTest, CollectedItemsStayGoneAfterARestart) {
    for (Spawn spawn : {Spawn::ITEMS_ALWAYS_PRESENT, Spawn::ITEMS_SPAWN_ON_ASSIGN}) {
        SCOPED_TRACE(spawn == Spawn::ITEMS_ALWAYS_PRESENT ? "always present" : "on assign");
        MakeBones(4, 4, spawn);
        Frames(1);
        EXPECT_EQ(engine::PreferenceStore::Current().GetString("bones.items"), "")
            << "no record before a collection";
        quest->SetActive();
        Touch(0);
        Touch(2);
        // One entry for each item in the helper's order, with the uncollected ones written too,
        // because an entry is matched to its item by position.
        EXPECT_EQ(engine::PreferenceStore::Current().GetString("bones.items"),
                  R"([{"collected":true},{"collected":false},{"collected":true},{"collected":false}])");
        // The records are kept here on purpose; the next set of objects has to find them.
        RemoveAll();

        // Started before its quest, whose start announces the assignment again.
        MakeBones(4, 4, spawn, false, true);
        Frames(1);
        EXPECT_TRUE(quest->active());
        EXPECT_EQ(quest->progress(), 2);
        // The repeated announcement of the assignment would show every item under the on-assign
        // rule. The helper has to know its saved items by then, or bones 0 and 2 would come back
        // and could be counted twice.
        EXPECT_EQ(Shown(), (std::vector<bool>{false, true, false, true}));
        Touch(0);  // collected before: stays collected
        EXPECT_EQ(quest->progress(), 2);
        RemoveAll();
        engine::PreferenceStore::Current().DeleteAll();
    }
}

TEST_F(QuestHelpersTest, ADamagedItemRecordRestoresOnlyItsSoundEntries) {
    // Entries 1 to 3 are a number, a text in place of a boolean and an object without the member.
    // Each leaves its own item uncollected and does not shift the ones after it, so entry 4 still
    // reaches the fifth bone. The sixth entry has no item.
    engine::PreferenceStore::Current().SetString(
        "bones.items",
        R"([{"collected":true},7,{"collected":"yes"},{},{"collected":true},{"collected":true}])");
    MakeBones(5, 5, Spawn::ITEMS_ALWAYS_PRESENT);
    Frames(1);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, true, true, true, false}))
        << "entries past the items are ignored";
}

// ---- Resources ---------------------------------------------------------------------------

TEST_F(QuestHelpersTest, ResourceGainsAddTheirWholePartOnceThePlayerExists) {
    // Kept because the static reference is cleared on the next line, while this player's inventory
    // is still needed to show that its gains are not followed.
    const engine::Ref<Tavik::Core::BasePlayerCharacter> first = Tavik::Core::BasePlayerCharacter::localPlayer;
    Tavik::Core::BasePlayerCharacter::localPlayer = nullptr;  // no player yet when the helper starts
    QuestHelperCollectResources* helper = nullptr;
    {
        engine::SceneLoadScope building;
        engine::SceneObject* object = engine::SceneObject::Create("WoodQuest");
        quest = object->AddComponent<ManualProgressQuest>();
        quest->id = "wood";
        quest->progressTargetValue = 10;
        helper = object->AddComponent<QuestHelperCollectResources>();
        helper->resource = ResourceReference("wood");
    }
    // The helper starts in this frame and finds no player, so it has to go on waiting instead of
    // giving up.
    Frames(1);
    quest->SetActive();
    first->resourceInventory->AddAmount(ResourceReference("wood"), 3);
    EXPECT_EQ(quest->progress(), 0) << "not followed before a player starts";

    auto* later = Make<Tavik::Core::BasePlayerCharacter>(
        "hole2", [](auto&) {}, MakeRig("Hole2"));
    // The new player starts here and the helper begins to follow its inventory. The 3 wood gained
    // earlier are not added afterwards.
    Frames(1);
    later->resourceInventory->AddAmount(ResourceReference("wood"), 3);
    // A gain of another resource must not count, so the progress stays at the 3 from the wood.
    later->resourceInventory->AddAmount(ResourceReference("apple"), 3);
    EXPECT_EQ(quest->progress(), 3);
    // Passes a fractional gain straight to the handler: 3 plus the whole part of 2.7 gives 5, and
    // the remaining 0.7 is not counted.
    helper->OnResourceAdded(ResourceQuantity(ResourceReference("wood"), 2.7));
    EXPECT_EQ(quest->progress(), 5) << "2.7 adds 2";
}

}  // namespace
}  // namespace worldtest
