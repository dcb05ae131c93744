// Instanced inventory: item copies by id with limits, taking out newest first, transfers, and
// instanced drawing of what is held.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/loop/Engine.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "framework/data/BaseScriptableTypeDatabase.h"
#include "framework/data/BaseScriptableTypeInstancedInventoryEntityModule.h"
#include "framework/persistence/Entity.h"
#include "tests/support/EngineFixture.h"

namespace Tavik::Core {
namespace {

struct Crate : BaseVisualizedScriptableType {};
struct CrateDatabase : BaseScriptableTypeDatabase<CrateDatabase, Crate> {};

// Supplies what the module needs for drawing. Every crate gets the same mesh and material,
// whatever its id, so copies can be drawn as instances.
struct CrateInventory : BaseScriptableTypeInstancedInventoryEntityModule<Crate, CrateDatabase> {
    std::shared_ptr<engine::Mesh> mesh = std::make_shared<engine::Mesh>();
    std::shared_ptr<engine::Material> material = std::make_shared<engine::Material>();
    VisualiserData::MeshData CreateMeshData(Crate&) override { return {mesh, {material}}; }
};

struct Depot : Entity {
    CrateInventory* crates = nullptr;
    // The module is created here, so crates is null before OnCreate has run. The fixture reads it
    // straight after AddComponent and depends on that having happened.
    void OnCreate() override { crates = InitializeModule<CrateInventory>(); }
};

class InstancedInventoryTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        // A new in-memory store for each test keeps saved records from reaching the next one.
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        database = engine::SceneObject::Create("Crates")->AddComponent<CrateDatabase>();
        for (const char* id : {"red", "blue"}) {
            auto crate = std::make_unique<Crate>();
            crate->type = id;
            // The list points at the item and items owns it, so the fixture keeps the pointers
            // valid during a test.
            database->list.emplace_back(crate.get());
            items.push_back(std::move(crate));
        }
        a = engine::SceneObject::Create("A")->AddComponent<Depot>()->crates;
        b = engine::SceneObject::Create("B")->AddComponent<Depot>()->crates;
    }
    CrateDatabase* database = nullptr;
    std::vector<std::unique_ptr<Crate>> items;
    CrateInventory* a = nullptr;
    CrateInventory* b = nullptr;
};

TEST_F(InstancedInventoryTest, CreatingIsCutByTheKindAndTheTotalLimit) {
    a->SetLimit("red", 3);
    a->CreateAmount("red", 2);
    // Two of three places are taken, so one of the five copies is made. With overflow allowed the
    // next call makes all five, giving 2 + 1 + 5 = 8.
    EXPECT_EQ(a->CreateAmount("red", 5).size(), 1u);
    EXPECT_EQ(a->CreateAmount("red", 5, true).size(), 5u);
    EXPECT_EQ(a->GetAmount("red"), 8);

    int added = 0;
    b->onItemAdded.Add([&](Crate*) { ++added; });
    b->SetTotalLimit(4);
    b->CreateAmount("blue", 4);
    EXPECT_TRUE(b->isFull());
    // The total limit counts all kinds together: four blue crates leave no room for a red one,
    // although red has no limit of its own here.
    EXPECT_TRUE(b->CreateAmount("red", 1).empty());
    // The event fires once per copy made, and the refused red crate raises none.
    EXPECT_EQ(added, 4);
    EXPECT_TRUE(a->CreateAmount("unknown", 1).empty());  // an id the database does not hold
}

TEST_F(InstancedInventoryTest, TakingOutHandsOverTheNewestCopiesFirst) {
    std::vector<Crate*> made = a->CreateAmount("red", 5);
    std::vector<Crate*> removed;
    a->onItemRemoved.Add([&](Crate* c) { removed.push_back(c); });
    // Lowering the limit removes the surplus at once: five held and two allowed means the last
    // three made go, newest first.
    a->SetLimit("red", 2);
    EXPECT_EQ(a->GetAmount("red"), 2);
    // The pointers are compared and not followed, as the removed copies need not exist any more.
    EXPECT_EQ(removed, (std::vector<Crate*>{made[4], made[3], made[2]}));

    auto taken = a->DestroyAmount("red", 10);
    // Asking for more than is held gives what there is, here 2 of 10.
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].get(), made[1]);  // the caller owns them now
    EXPECT_TRUE(a->DestroyAmount("blue", 3).empty());
}

TEST_F(InstancedInventoryTest, TransferMovesOnlyWhatTheTargetHasRoomFor) {
    a->CreateAmount("red", 3);
    b->SetLimit("red", 1);
    // The target's limit decides how many leave the source. One crate moves and the other two
    // stay, so none is lost on the way.
    EXPECT_EQ(a->Transfer(*b, "red", 3).size(), 1u);
    EXPECT_EQ(a->GetAmount("red"), 2);
    EXPECT_EQ(b->GetAmount("red"), 1);
    // Two crates are held, yet the saved form is an empty object: instanced contents are not
    // written to the record.
    EXPECT_EQ(a->SerializeJSON(), engine::JsonNode::object());
}

TEST_F(InstancedInventoryTest, HeldCopiesAreDrawnAndClearLeavesLimitsInPlace) {
    a->CreateAmount("red", 2);
    a->CreateAmount("blue", 1);
    engine.Step(0.1f);
    EXPECT_EQ(engine::Graphics::instancedCount(), 3);
    // Overflow is allowed, so both red crates survive the new limit of 1 and it is Clear that has
    // to remove them.
    a->SetLimit("red", 1, true);
    a->Clear();
    EXPECT_EQ(a->GetAmount("red"), 0);
    EXPECT_EQ(a->totalItems(), 0);
    engine.Step(0.1f);
    // A further frame has to run first, because the count comes from what that frame drew.
    EXPECT_EQ(engine::Graphics::instancedCount(), 0);
    // The limit of 1 set before Clear still applies and cuts the three requested copies to one.
    EXPECT_EQ(a->CreateAmount("red", 3).size(), 1u);
}

}  // namespace
}  // namespace Tavik::Core
