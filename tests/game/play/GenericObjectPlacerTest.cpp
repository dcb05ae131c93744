// GenericObjectPlacer and GenericObjectGroup on a small hand-built board: sizes by size group,
// the rings, walls and blockers keeping cells free, a copy with no free cell placed by the
// widened search (never dropped), a copy that draws nothing, and the group's visibility counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/log/Debug.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "framework/scene/GameUtil.h"
#include "game/play/GenericObject.h"
#include "game/play/GenericObjectGroup.h"
#include "game/play/GenericObjectPlacer.h"
#include "game/content/Level.h"
#include "game/play/MaterialInstanceManager.h"
#include "game/content/ShapeMesh.h"
#include "tests/support/EngineFixture.h"

namespace {

// Lays out a small board by hand and checks the copies that come out of it. AddType feeds a
// template, a database entry and a level spawn under one type name, and Layout then creates a
// group below the placer and fills it from the level. Types, walls and the area size must
// therefore be set before Layout runs. The tests read the result through the group's
// spawnedObjects, whose order follows the level's entries, and through the placer's count of
// widened placements.
class GenericObjectPlacerTest : public engine::testing::EngineFixture {
protected:
    GenericObjectPlacerTest() {
        // Preferences, layers and the two material stores are static and outlive a single fixture,
        // so they are reset before any object is built on them.
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        engine::Layers::ResetToDefaults();
        MaterialLibrary::Clear();
        MaterialInstanceManager::Clear();
        engine::SceneObject* types = engine::SceneObject::Create("Types");
        database = types->AddComponent<GenericObjectDatabase>();
        templates = engine::SceneObject::Create("Templates");
        // Templates created under this inactive parent are inactive in the hierarchy whatever
        // their own flag says, so they do not stand on the board themselves.
        templates->SetActive(false);
        level = engine::SceneObject::Create("Level")->AddComponent<Level>();
        engine::SceneObject* placerObject = engine::SceneObject::Create("Placer");
        area = placerObject->AddComponent<engine::BoxCollider>();
        // The box is only needed for its size. Left enabled, it would be one more collider lying
        // over the cells that the copies are to take.
        area->SetEnabled(false);
        placer = placerObject->AddComponent<GenericObjectPlacer>();
        placer->area = area;
        SetArea(6.0f);
    }
    ~GenericObjectPlacerTest() override {
        // Cleared again at the end so that no material made here is found by a later test.
        MaterialLibrary::Clear();
        MaterialInstanceManager::Clear();
    }

    void SetArea(float side) { area->SetSize({side, 1.0f, side}); }

    // A template whose largest side is 1 (or one that draws nothing).
    void AddType(const std::string& type, int number, bool drawn = true) {
        engine::SceneObject* o = engine::SceneObject::Create(type, templates->transform());
        auto* object = o->AddComponent<GenericObject>();
        object->type = type;
        if (drawn) {
            auto* shape = o->AddComponent<ShapeMesh>();
            // With a largest side of 1, a copy's scale equals its largest side: a copy meant to be
            // 0.25 large has scale 0.25.
            shape->size = {1.0f, 0.5f, 0.5f};
            // The material is named after the type, which lets a test look up the source material
            // by the type's name.
            shape->material = type;
            shape->collider = ShapeMesh::ColliderKind::SOLID;
        }
        // The database entry and the spawn below must carry the same type string, since the spawn
        // names its object by type only.
        database->list.emplace_back(object);
        Level::ObjectSpawn spawn;
        spawn.obj.type = type;
        spawn.number = number;
        // The position in this list decides the size group: the first entry gives copies of 0.25,
        // the second copies of 0.5.
        level->objects.push_back(spawn);
    }

    // The caller must hold the returned pointer while it looks at the copies. The group is made
    // visible before it is filled, so the copies are expected to be active from the start.
    std::shared_ptr<GenericObjectGroup> Layout() {
        auto group = level->CreateObjectGroup(placer->transform());
        group->SetVisible(true);
        placer->PlacePieces(*group, 0, level);
        return group;
    }

    static float Largest(GenericObject* o) {
        // Measured on the placed object, so the scale is included. Taking the largest of the three
        // axes finds the long side whichever axis it lies along.
        const engine::Vector3 s = GameUtil::GetObjectBoundingBoxSize(o->sceneObject());
        return std::max({s.x, s.y, s.z});
    }
    static float Distance(GenericObject* o) {
        // Distance from the world origin in the floor plane; height is left out because it depends
        // on the copy's size. The placer is never moved, so the origin is also its position.
        const engine::Vector3 p = o->transform()->position();
        return std::sqrt(p.x * p.x + p.z * p.z);
    }

    GenericObjectDatabase* database = nullptr;
    engine::SceneObject* templates = nullptr;
    Level* level = nullptr;
    engine::BoxCollider* area = nullptr;
    GenericObjectPlacer* placer = nullptr;
};

TEST_F(GenericObjectPlacerTest, EachSizeGroupIsTwiceTheLastAndLiesBeyondIt) {
    AddType("a", 3);
    AddType("b", 2);
    auto group = Layout();
    ASSERT_EQ(group->totalNumObjects(), 5);
    float farthestA = 0.0f;
    // The copies come in entry order: indices 0 to 2 are the three of "a", 3 and 4 the two of "b".
    for (int i = 0; i < 3; ++i) {
        GenericObject* a = group->spawnedObjects[i].Get();
        EXPECT_NEAR(Largest(a), 0.25f, 1e-5f);
        EXPECT_EQ(a->sceneObject()->GetComponent<GenericObjectData>()->group, 1);
        EXPECT_GT(Distance(a), 0.75f);
        EXPECT_FALSE(a->body->isKinematic());
        farthestA = std::max(farthestA, Distance(a));
    }
    for (int i = 3; i < 5; ++i) {
        GenericObject* b = group->spawnedObjects[i].Get();
        EXPECT_NEAR(Largest(b), 0.5f, 1e-5f);
        EXPECT_EQ(b->sceneObject()->GetComponent<GenericObjectData>()->group, 2);
        // Compared with the farthest "a", so the first loop has to finish before this one. The
        // small allowance absorbs float rounding when a copy lies exactly on the limit.
        EXPECT_GT(Distance(b), farthestA + 0.5f - 1e-4f);
        // Resting on the floor: the bottom of its bounds at height 0.
        EXPECT_NEAR(GameUtil::GetObjectBoundingBox(b->sceneObject()).min().y, 0.0f, 1e-5f);
    }
    // Zero shows that the distances above come from the ordinary ring search and not from the
    // fallback.
    EXPECT_EQ(placer->widenedPlacements, 0);
}

TEST_F(GenericObjectPlacerTest, AnEntryOfNoCopiesStillCountsForTheNextEntrysSize) {
    // An entry of zero copies still uses up size group 1. Were it skipped, "b" would come out at
    // 0.25 in group 1 instead of 0.5 in group 2.
    AddType("a", 0);
    AddType("b", 2);
    auto group = Layout();
    ASSERT_EQ(group->totalNumObjects(), 2);
    EXPECT_NEAR(Largest(group->spawnedObjects[0].Get()), 0.5f, 1e-5f);
    EXPECT_EQ(group->spawnedObjects[0]->sceneObject()->GetComponent<GenericObjectData>()->group, 2);
}

TEST_F(GenericObjectPlacerTest, WallsAndBlockersKeepTheirCellsFree) {
    engine::SceneObject* wall = engine::SceneObject::Create("Wall");
    wall->SetLayer(engine::Layers::NameToLayer("CollectBlocker"));
    // Centred at x 1.5 and 1 wide, the wall covers x from 1 to 2, and its depth of 6 matches the
    // side of the area. It must stand before Layout so that the placer can find it.
    wall->transform()->SetPosition({1.5f, 0.5f, 0.0f});
    wall->AddComponent<engine::BoxCollider>()->SetSize({1.0f, 1.0f, 6.0f});
    AddType("a", 40);
    auto group = Layout();
    for (const auto& o : group->spawnedObjects) {
        const engine::Bounds b = GameUtil::GetObjectBoundingBox(o->sceneObject());
        // A copy overlaps the strip when it reaches past 1 and also begins before 2. Bounds that
        // end exactly at 1 only touch the wall and are allowed.
        EXPECT_FALSE(b.max().x > 1.0f && b.min().x < 2.0f) << "a copy on the blocked strip at x " << b.center.x;
    }
}

TEST_F(GenericObjectPlacerTest, ACopyWithoutAFreeCellIsStillPlacedAndLogged) {
    // Thirty copies are too many for the free cells of so small an area, which forces some of them
    // into the widened search.
    SetArea(1.5f);
    AddType("a", 30);
    // The capture has to exist before Layout, because the warnings are written during placement.
    engine::LogCapture log;
    auto group = Layout();
    ASSERT_EQ(group->totalNumObjects(), 30);
    EXPECT_GT(placer->widenedPlacements, 0);
    // One warning per widened placement, so the log and the counter must agree exactly.
    EXPECT_EQ(log.Count(engine::LogType::Warning, "no free cell beyond the ring"), placer->widenedPlacements);
    for (const auto& o : group->spawnedObjects) {
        EXPECT_TRUE(o->sceneObject()->activeSelf());
        // A copy from the widened search needs the same data component as the others, as its size
        // group is read from there.
        EXPECT_NE(o->sceneObject()->GetComponent<GenericObjectData>(), nullptr);
        EXPECT_TRUE(std::isfinite(o->transform()->position().x));
    }
}

TEST_F(GenericObjectPlacerTest, ACopyThatDrawsNothingGetsAFiniteScale) {
    AddType("ghost", 1, /*drawn=*/false);
    auto group = Layout();
    const engine::Vector3 scale = group->spawnedObjects[0]->transform()->localScale();
    EXPECT_TRUE(std::isfinite(scale.x));
    // With nothing drawn there is no largest side to divide by, and 0.25 / 0 would be infinite.
    // The scale is the one a template of size 1 would get.
    EXPECT_FLOAT_EQ(scale.x, 0.25f);
}

TEST_F(GenericObjectPlacerTest, PlacedCopiesShareOneMaterialCopyPerSource) {
    AddType("a", 3);
    auto group = Layout();
    auto source = MaterialLibrary::Find("a");
    auto first = group->spawnedObjects[0]->GetComponent<engine::MeshRenderer>()->sharedMaterial();
    // The copies use an instance of their own, so the changed render queue does not reach the
    // source material.
    EXPECT_NE(first, source);
    EXPECT_EQ(first->renderQueue(), 1990);
    for (const auto& o : group->spawnedObjects) EXPECT_EQ(o->GetComponent<engine::MeshRenderer>()->sharedMaterial(), first);
    // Asking for the instance of an instance gives the same one back, so repeated calls do not
    // build copies of copies.
    EXPECT_EQ(MaterialInstanceManager::GetMaterial(first), first);
}

TEST_F(GenericObjectPlacerTest, TheGroupCountsTheCopiesStillOnTheBoard) {
    AddType("a", 4);
    auto group = Layout();
    EXPECT_EQ(group->numCollectedObjects(), 4);
    group->spawnedObjects[0]->sceneObject()->SetActive(false);
    group->spawnedObjects[1]->sceneObject()->SetActive(false);
    // Two of four copies are still active: 2 / 4 = 0.5.
    EXPECT_FLOAT_EQ(group->numCollectedObjectsDt(), 0.5f);
    group->InvertVisibility();
    // The two hidden copies come back and the two shown ones go, which leaves two visible again.
    EXPECT_EQ(group->visibleObjects().size(), 2u);
    group->SetVisible(false);
    EXPECT_FLOAT_EQ(group->numCollectedObjectsDt(), 0.0f);
    // An empty group must answer 0 rather than divide 0 by 0, which would give NaN.
    EXPECT_FLOAT_EQ(GenericObjectGroup().numCollectedObjectsDt(), 0.0f);
}

}  // namespace
