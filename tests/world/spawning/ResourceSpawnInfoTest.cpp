// Spawn positions: the circle and the sphere over flat ground, a ray that finds nothing, the
// spots in turn, undefined turns, and strategies missing what they place units by.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/log/Debug.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "tests/world/interaction/PickupFixture.h"
#include "world/spawning/ResourceSpawnInfo.h"

namespace worldtest {
namespace {

using namespace Tavik::Core;

// The tests call a strategy directly, with no spawner and no frame run: they make a unit, hand it
// to SetSpawnLocation with a spawner position and an index, then read position and rotation back
// from its transform. Units start turned by `kept`, so a strategy that leaves the rotation alone
// can be told from one that resets it.
class ResourceSpawnInfoTest : public PickupFixture {
protected:
    // A flat box whose top is at height 0, 40 units wide, on layer 3.
    void MakeGround() {
        engine::SceneObject* ground = engine::SceneObject::Create("Ground");
        ground->SetLayer(3);
        ground->transform()->SetPosition({0, -0.5f, 0});
        // The box is centred on its object, so half its height of 1 puts the top at -0.5 + 0.5 =
        // 0.
        ground->AddComponent<engine::BoxCollider>()->SetSize({40, 1, 40});
        // No frame runs in these tests, so the moved box is handed to physics here, before a ray
        // is cast at it.
        engine::Physics::SyncTransforms();
    }
    engine::SceneObject* Unit() {
        engine::SceneObject* unit = engine::SceneObject::Create("Unit");
        unit->transform()->SetRotation(kept);
        return unit;
    }
    // A quaternion and its negative are the same turn, hence the absolute value. The dot product
    // is the cosine of half the angle between the two, so 0.9999 lets turns up to about 1.6
    // degrees apart pass.
    static bool SameRotation(engine::Quaternion a, engine::Quaternion b) {
        return std::abs(engine::Quaternion::Dot(a, b)) > 0.9999f;
    }

    const engine::Quaternion kept = engine::Quaternion::Euler({0, 37, 0});
};

// The using-declaration makes LookOrKeep public here, so a test can check the turn alone without
// placing a unit.
struct Probe : ResourceSpawnInfo {
    using ResourceSpawnInfo::LookOrKeep;
};

TEST_F(ResourceSpawnInfoTest, TheCircleLandsOnTheGroundInsideASquareAndSinksByItsOffsets) {
    MakeGround();
    ResourceSpawnInfoRaycastCircle circle;
    circle.layer = 3;
    // Off the origin, so samples taken around the world's centre would fail. The square spans x
    // from -3 to 7 and z from -6 to 4, well inside the ground's 20 units to each side.
    const engine::Vector3 spawner{2, 0, -1};
    // One sample beyond distance 5 is enough to rule out a disc. The corners of the square are
    // about 7.07 from its centre and some 21% of its area lies outside the disc, so 200 evenly
    // spread samples as good as certainly include one.
    bool outsideTheDisc = false;
    for (int i = 0; i < 200; ++i) {
        engine::SceneObject* unit = Unit();
        circle.SetSpawnLocation(unit, spawner, i);
        const engine::Vector3 p = unit->transform()->position();
        ASSERT_NEAR(p.y, 0.0f, 1e-4f);
        ASSERT_LE(std::abs(p.x - spawner.x), 5.0f + 1e-4f);
        ASSERT_LE(std::abs(p.z - spawner.z), 5.0f + 1e-4f);
        outsideTheDisc |= engine::Vector3::Distance({p.x, 0, p.z}, spawner) > 5.0f;
        // The Y axis keeps the model upright.
        ASSERT_NEAR((unit->transform()->rotation() * engine::Vector3::up()).y, 1.0f, 1e-4f);
    }
    EXPECT_TRUE(outsideTheDisc) << "a square of side 10, not a disc";

    circle.worldYOffset = 0.2f;
    circle.hitNormalOffset = 0.3f;
    engine::SceneObject* unit = Unit();
    circle.SetSpawnLocation(unit, spawner, 0);
    // The normal of flat ground points straight up, so both offsets act along the vertical and add
    // up: 0 - 0.2 - 0.3 = -0.5.
    EXPECT_NEAR(unit->transform()->position().y, -0.5f, 1e-4f);
}

TEST_F(ResourceSpawnInfoTest, TheSphereCastsFromItsUpperHalfOntoTheGround) {
    MakeGround();
    engine::SceneObject* holder = engine::SceneObject::Create("Sphere");
    holder->transform()->SetPosition({0, 0, 0});
    auto* sphere = holder->AddComponent<engine::SphereCollider>();
    sphere->SetRadius(3);
    sphere->SetIsTrigger(true);
    // The centre lies 1 below the ground, so rays that start high enough reach it.
    sphere->SetCenter({0, -1, 0});
    ResourceSpawnInfoRaycastSphere strategy;
    strategy.sphere = sphere;
    strategy.layer = 3;
    engine::LogCapture log;
    int hits = 0;
    for (int i = 0; i < 100; ++i) {
        engine::SceneObject* unit = Unit();
        // The spawner's height of 9 is well above the sphere's top at -1 + 3 = 2, so a hit at 0
        // and a miss at 9 cannot be confused.
        strategy.SetSpawnLocation(unit, {9, 9, 9}, i);
        const engine::Vector3 p = unit->transform()->position();
        // Every ray starts at or above the centre, so a hit is on the ground's top; a miss
        // stays at the sample point at the spawner's height.
        if (std::abs(p.y) < 0.01f) ++hits;
        else ASSERT_NEAR(p.y, 9.0f, 1e-4f);
    }
    EXPECT_GT(hits, 0);
    // Ties the log to the placements: one warning for each unit that stayed at height 9.
    EXPECT_EQ(log.Count(engine::LogType::Warning, "found no ground"), 100 - hits);
}

TEST_F(ResourceSpawnInfoTest, AMissKeepsTheUnitAtItsSamplePointWithItsRotation) {
    // No ground on the layer: the ray finds nothing.
    ResourceSpawnInfoRaycastCircle circle;
    circle.layer = 3;
    circle.radius = 1;
    engine::LogCapture log;
    engine::SceneObject* unit = Unit();
    circle.SetSpawnLocation(unit, {10, 4, 10}, 0);
    const engine::Vector3 p = unit->transform()->position();
    // The sample keeps the spawner's height of 4 and strays at most the radius of 1 in x and z, so
    // the unit is not left at the origin.
    EXPECT_NEAR(p.y, 4.0f, 1e-5f);
    EXPECT_LE(std::abs(p.x - 10), 1.0f);
    EXPECT_LE(std::abs(p.z - 10), 1.0f);
    EXPECT_NE(engine::Vector3::Distance(p, engine::Vector3::zero()), 0.0f);
    EXPECT_TRUE(SameRotation(unit->transform()->rotation(), kept));
    EXPECT_EQ(log.Count(engine::LogType::Warning, "found no ground"), 1);
}

TEST_F(ResourceSpawnInfoTest, AnUndefinedTurnKeepsTheRotation) {
    // Two vectors give a turn only if neither is zero and they do not lie on one line. The third
    // pair is parallel with lengths 1 and 2, the fourth points opposite ways.
    const struct {
        engine::Vector3 forward, up;
    } undefined[] = {{{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 0}}, {{0, 1, 0}, {0, 2, 0}}, {{0, -1, 0}, {0, 1, 0}}};
    for (const auto& c : undefined) EXPECT_TRUE(SameRotation(Probe::LookOrKeep(c.forward, c.up, kept), kept));
    // The counter-check: this turn is a yaw of 90 degrees, 53 away from `kept`, so returning the
    // old rotation for good input would fail.
    EXPECT_TRUE(SameRotation(Probe::LookOrKeep({1, 0, 0}, {0, 1, 0}, kept),
                             engine::Quaternion::LookRotation({1, 0, 0}, {0, 1, 0})));
}

TEST_F(ResourceSpawnInfoTest, SpotsTakeTurnsAndServeAsTheModels) {
    ResourceSpawnInfoSpots spots;
    for (int i = 0; i < 3; ++i) {
        engine::SceneObject* spot = engine::SceneObject::Create("Spot" + std::to_string(i));
        // The z of 1 keeps spot 0 off the origin, and its yaw of 0 differs from the unit's 37, so
        // even the first spot shows that both values are taken over.
        spot->transform()->SetPositionAndRotation({static_cast<float>(i), 0, 1}, engine::Quaternion::Euler({0, 30.0f * i, 0}));
        spots.spots.emplace_back(spot->transform());
    }
    EXPECT_EQ(spots.suggestedMaxSpawn(), 3);
    spots.Initialize();
    for (const auto& spot : spots.spots) EXPECT_FALSE(spot->sceneObject()->activeSelf());
    // Index 3 is one past the last spot and wraps round to spot 0.
    for (int index : {0, 1, 2, 3}) {
        engine::SceneObject* unit = Unit();
        spots.SetSpawnLocation(unit, {}, index);
        EXPECT_EQ(unit->transform()->position(), spots.spots[static_cast<std::size_t>(index % 3)]->position());
        EXPECT_TRUE(SameRotation(unit->transform()->rotation(), spots.spots[static_cast<std::size_t>(index % 3)]->rotation()));
    }
    engine::SceneObject* model = spots.SpawnModel(4, ResourceReference("wood"));
    ASSERT_NE(model, nullptr);
    // 4 % 3 = 1 picks Spot1. Only the start of the name is compared, which leaves room for a
    // suffix on the copy. The copy must be active although Initialize has switched the spot itself
    // off.
    EXPECT_EQ(model->name.rfind("Spot1", 0), 0u);
    EXPECT_TRUE(model->activeSelf());
    spots.useSpotsAsResourceModels = false;
    EXPECT_EQ(spots.SpawnModel(4, ResourceReference("wood"))->name.rfind("WoodModel", 0), 0u);
}

TEST_F(ResourceSpawnInfoTest, AStrategyMissingItsSettingPlacesUnitsAtTheSpawnerWithOneError) {
    ResourceSpawnInfoPoint point;
    ResourceSpawnInfoRaycastSphere sphere;
    ResourceSpawnInfoSpots spots;
    ResourceSpawnInfo* strategies[] = {&point, &sphere, &spots};
    engine::LogCapture log;
    for (ResourceSpawnInfo* strategy : strategies) {
        for (int index = 0; index < 3; ++index) {
            engine::SceneObject* unit = Unit();
            strategy->SetSpawnLocation(unit, {4, 1, 2}, index);
            EXPECT_EQ(unit->transform()->position(), engine::Vector3(4, 1, 2));
        }
    }
    // Without spots the model is the resource's own.
    engine::SceneObject* model = spots.SpawnModel(5, ResourceReference("wood"));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->name.rfind("WoodModel", 0), 0u);
    // Nine placements and one SpawnModel give three errors: one per strategy, not one per unit.
    EXPECT_EQ(log.Count(engine::LogType::Error), 3);

    ResourceSpawnInfoReference reference;
    reference.type = static_cast<ResourceSpawnInfoReference::Type>(9);
    EXPECT_EQ(reference.info(), nullptr);
    reference.type = ResourceSpawnInfoReference::Type::SPOTS;
    // The pointer leads to the reference's own member, so it is valid only as long as the
    // reference lives.
    EXPECT_EQ(reference.info(), &reference.spawnSpots);
}

}  // namespace
}  // namespace worldtest
