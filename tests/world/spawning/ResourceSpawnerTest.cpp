// Resource spawners: walk-in and by-action harvests, the harvest zone's give modes and timings,
// sends that do not fit, the holder and the stacker, the production and speed upgrades with
// their saving and loading, and the nearest spawner of a resource.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/log/Debug.h"
#include "engine/loop/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Objects.h"
#include "framework/data/ResourceDatabase.h"
#include "framework/data/Upgrade.h"
#include "framework/persistence/Database.h"
#include "tests/world/interaction/PickupFixture.h"
#include "world/interaction/EnterInteraction.h"
#include "world/spawning/BaseResourceSpawner.h"
#include "world/spawning/ResourceSpawnerInteraction.h"
#include "world/spawning/ResourceSpawnerParenter.h"

namespace worldtest {
namespace {

using namespace Tavik::Core;
using Tavik::Components::ResourceSpawnerInteraction;
using Mode = BaseResourceSpawner::HarvestMode;

// The tests run a whole tree on game time: MakeTree builds a spawner, AddZone gives it a place to
// harvest from, Until moves the clock to a moment of interest, and the apples in the player's
// inventory and the tree's slots are compared. Times are absolute unless a test adds them to a
// moment it noted, so a change to the production times shifts most of the numbers below.
class ResourceSpawnerTest : public PickupFixture {
protected:
    ResourceSpawnerTest() {
        appleResource = std::make_unique<Resource>();
        appleResource->type = "apple";
        appleResource->worldModels.emplace_back(MakeModel("AppleModel"));
        // The trees name their resource only by the type "apple", so it has to be in the database
        // before a tree is made.
        engine::FindObjectOfType<Tavik::Components::ResourceDatabase>()->list.emplace_back(appleResource.get());
        // Both upgrades read their effect from the preset list by level: level 1 gives 50 and
        // level 2 gives 100. Tests that need other effects replace the list before making the
        // tree.
        for (auto* upgrade : {&production, &speed}) {
            *upgrade = std::make_unique<Upgrade>();
            (*upgrade)->affectMode = Upgrade::CalculationMode::PRESET_VALUES;
            (*upgrade)->presetAffects = {0, 50, 100, 200};
        }
    }

    // An apple tree at (10, 0, 10): a spawner of `kind` whose spots strategy has `spots` spots
    // (when above 0), with `setup` run before its creation.
    template <class T = ResourceSpawner, class Setup>
    T* MakeTree(Mode mode, int spots, Setup&& setup) {
        engine::SceneObject* tree = engine::SceneObject::Create("AppleTree");
        // The tree stays inactive until its fields, spots and extra components are in place, so
        // that activation finds the finished set-up. Switching it on earlier would start the
        // spawner without its resource or upgrades.
        tree->SetActive(false);
        tree->transform()->SetPosition({10, 0, 10});
        T* spawner = tree->AddComponent<T>();
        spawner->type = "appleTree";
        spawner->resource = ResourceReference("apple");
        spawner->harvestMode = mode;
        if (spots > 0) {
            spawner->spawnInfo.type = ResourceSpawnInfoReference::Type::SPOTS;
            for (int i = 0; i < spots; ++i) {
                engine::SceneObject* spot = MakeModel("Spot" + std::to_string(i));
                spot->SetActive(true);
                spot->transform()->SetParent(tree->transform(), false);
                // Local positions 2 units apart along x: under the tree at (10, 0, 10), spot 4
                // ends up at (18, 0, 10).
                spot->transform()->SetLocalPosition({static_cast<float>(i) * 2, 0, 0});
                spawner->spawnInfo.spawnSpots.spots.emplace_back(spot->transform());
            }
        }
        // Runs while the tree is still inactive, and before MakeTree returns, so a test's lambda
        // may capture its locals by reference.
        setup(*spawner, tree);
        tree->SetActive(true);
        return spawner;
    }
    template <class T = ResourceSpawner>
    T* MakeTree(Mode mode, int spots = 5) {
        return MakeTree<T>(mode, spots, [](T&, engine::SceneObject*) {});
    }
    ResourceSpawner* MakeUpgradedTree() {
        return MakeTree(Mode::REQUIRES_ACTION, 5, [this](ResourceSpawner& s, engine::SceneObject*) {
            s.maxProductionUpgrade = production.get();
            s.speedUpgrade = speed.get();
        });
    }
    // The harvest zone of radius 1 at the origin, on the tree.
    ResourceSpawnerInteraction* AddZone(engine::SceneObject* tree) {
        auto* interaction = tree->AddComponent<ResourceSpawnerInteraction>();
        // The zone lies about 14 units from the tree, so a player standing in it does not touch
        // the units on their spots.
        interaction->interactionPoint = EnterInteraction::Create({0, 0, 0}, 1.0f);
        return interaction;
    }
    double Apples() const { return player->resourceInventory->GetAmount(ResourceReference("apple")); }
    // Runs whole frames until the clock reaches the given time, and none if it is already there.
    // It can overshoot by less than one `dt`. The slack of 1e-4 keeps rounding in the summed frame
    // times from adding an extra frame.
    void Until(float seconds, float dt = 0.25f) {
        while (engine::Time::time() < seconds - 1e-4f) Frames(1, dt);
    }
    // An empty string stands for a tree that has not been saved yet.
    static std::string Record() { return Database::Read<std::string>("appleTree", "saveData", ""); }

    // The fixture owns the resource and the upgrades; the database and the trees are given plain
    // pointers to them.
    std::unique_ptr<Resource> appleResource;
    std::unique_ptr<Upgrade> production;
    std::unique_ptr<Upgrade> speed;
};

// ---- Harvest modes ------------------------------------------------------------------------

TEST_F(ResourceSpawnerTest, WalkInUnitsAreCollectedAndTheirSlotRefillsAfterTheQuietTime) {
    BaseResourceSpawner* tree = MakeTree<BaseResourceSpawner>(Mode::INSTANTLY_COLLECTIBLE);
    Until(16);
    ASSERT_EQ(tree->numItems(), 5);
    // Units fill the slots from the last one backwards; each sits on its spot.
    Pickup* last = tree->GetItemSlot(4);
    // The last slot is number 4, so its unit sits on spot 4 at x = 10 + 4 * 2 = 18.
    EXPECT_EQ(last->transform()->position(), engine::Vector3(18, 0, 10));
    EXPECT_TRUE(last->isCollectible);
    for (const auto& spot : tree->spawnInfo.spawnSpots.spots) EXPECT_FALSE(spot->sceneObject()->activeSelf());

    player->transform()->SetPosition({18, 0, 10});
    Frames(2);
    EXPECT_DOUBLE_EQ(Apples(), 1);
    EXPECT_EQ(tree->GetItemSlot(4), nullptr);
    // The player leaves the spot, or the refilled unit would be collected at once and the count of
    // 5 never seen.
    player->transform()->SetPosition({50, 0, 0});
    const float harvested = tree->lastHarvest;
    // The quiet time of 10 s has to be exceeded: at 10 s the slot is still empty, and two
    // quarter-second frames later it is filled.
    Until(harvested + 10);
    EXPECT_EQ(tree->numItems(), 4);
    Until(harvested + 10.5f);
    EXPECT_EQ(tree->numItems(), 5);
}

TEST_F(ResourceSpawnerTest, TheFullTreeOpensItsZoneGivesAnAppleEveryQuarterSecondAndClosesWhenEmpty) {
    ResourceSpawner* tree = MakeUpgradedTree();
    ResourceSpawnerInteraction* zone = AddZone(tree->sceneObject());
    player->transform()->SetPosition({0, 0, 0});
    Until(15);
    // Five units in 5 s means a gap of 1 s that must be exceeded, which quarter-second frames turn
    // into 1.25 s: 10.25, 11.5, 12.75, 14 and 15.25. At 15 the fifth is still to come, so the zone
    // stays shut although the player has been standing in it from the start.
    EXPECT_EQ(tree->numItems(), 4);
    EXPECT_FALSE(zone->interactionPoint->isInteractible);
    EXPECT_DOUBLE_EQ(Apples(), 0) << "nothing is collectible by walking";
    // Slots fill from 4 down to 0, so the four units present are in slots 1 to 4 and slot 0 is the
    // empty one.
    for (int slot = 0; slot < 4; ++slot) EXPECT_FALSE(tree->GetItemSlot(slot + 1)->isCollectible);

    // Full at 15.25: the zone opens, and the player standing in it gets one apple per 0.25 s
    // of game time, lowest slot first.
    Until(15.25f);
    ASSERT_TRUE(tree->isFullyProduced());
    EXPECT_TRUE(zone->interactionPoint->isInteractible);
    // Slot 0 was filled last and is emptied first. The pointer is kept because the slot no longer
    // leads to the unit once it has been given.
    Pickup* lowest = tree->GetItemSlot(0);
    Frames(1, 0.05f);
    EXPECT_DOUBLE_EQ(Apples(), 1);
    EXPECT_EQ(tree->GetItemSlot(0), nullptr);
    EXPECT_TRUE(lowest->isCollected);
    const struct {
        float after;
        double apples;
    } table[] = {{0.2f, 1}, {0.3f, 2}, {0.45f, 2}, {0.55f, 3}, {0.8f, 4}, {1.1f, 5}, {2.0f, 5}};
    // The clock starts just after the first apple, so the rows follow 1 + floor(after / 0.25),
    // capped at the five units of the tree: 0.45 gives 2, 0.55 gives 3 and 1.1 gives 5. The times
    // lie between two gives, so the frame on which a give falls does not matter.
    const float start = engine::Time::time();
    for (const auto& row : table) {
        Until(start + row.after, 0.05f);
        EXPECT_DOUBLE_EQ(Apples(), row.apples) << "after " << row.after;
    }
    EXPECT_FALSE(zone->interactionPoint->isInteractible);

    // Production resumes after the after-harvest time.
    const float emptied = tree->lastHarvest;
    Until(emptied + 9.9f, 0.25f);
    EXPECT_EQ(tree->numItems(), 0);
    Until(emptied + 10.3f, 0.25f);
    EXPECT_EQ(tree->numItems(), 1);
}

TEST_F(ResourceSpawnerTest, AnAppleThatDoesNotFitStaysInItsSlotAndIsPickedAgain) {
    ResourceSpawnerInteraction* zone = nullptr;
    ResourceSpawner* tree = MakeTree(Mode::REQUIRES_ACTION, 5, [&](ResourceSpawner&, engine::SceneObject* object) {
        zone = AddZone(object);
        zone->numResourcesToGive = 3;
    });
    // With room for one apple in total, the first of the three to be given fills the inventory and
    // the second finds no place.
    player->resourceInventory->SetTotalLimit(1);
    player->transform()->SetPosition({0, 0, 0});
    Until(15.25f);
    Frames(1, 0.05f);
    EXPECT_DOUBLE_EQ(Apples(), 1);
    // Only slot 0 has been emptied; the unit that did not fit is still the tree's and remains in
    // slot 1, so no apple is lost.
    EXPECT_EQ(tree->numItems(), 4);
    EXPECT_NE(tree->GetItemSlot(1), nullptr);
}

TEST_F(ResourceSpawnerTest, GivingByAnimationSendsOneAppleAtEachHitOfTheCharactersClip) {
    ResourceSpawnerInteraction* zone = nullptr;
    ResourceSpawner* tree = MakeTree(Mode::REQUIRES_ACTION, 5, [&](ResourceSpawner&, engine::SceneObject* object) {
        zone = AddZone(object);
        zone->giveTiming = ResourceSpawnerInteraction::GiveTiming::FROM_ANIMATION;
        zone->giveResourceCharacterAnimation = "Punch";
        zone->makePlayerLookAtTransform = true;
        zone->lookAtTransform = object->transform();
    });
    player->transform()->SetPosition({0, 0, 0});
    Until(15.25f);
    ASSERT_TRUE(tree->isFullyProduced());
    // The one-second clip hits at half a second; the next clip starts once it has ended.
    const float start = engine::Time::time();
    // The hits come about 0.5 s and a little over 1.5 s after the start. The checks at 0.3, 0.7
    // and 1.8 lie before the first hit, between the two, and after the second but before a third
    // near 2.5.
    Until(start + 0.3f, 0.05f);
    EXPECT_DOUBLE_EQ(Apples(), 0);
    EXPECT_TRUE(player->IsPlayingAnimation("Punch"));
    Until(start + 0.7f, 0.05f);
    EXPECT_DOUBLE_EQ(Apples(), 1);
    Until(start + 1.8f, 0.05f);
    EXPECT_DOUBLE_EQ(Apples(), 2);
    // Turned towards the tree.
    EXPECT_GT(engine::Vector3::Dot(player->transform()->forward(), engine::Vector3(1, 0, 1).normalized()), 0.99f);
}

TEST_F(ResourceSpawnerTest, MakingAllCollectibleWithPhysicsPushesEachUnitAndFreesItASecondLater) {
    ResourceSpawnerInteraction* zone = nullptr;
    ResourceSpawner* tree = MakeTree(Mode::REQUIRES_ACTION, 5, [&](ResourceSpawner&, engine::SceneObject* object) {
        zone = AddZone(object);
        zone->giveMode = ResourceSpawnerInteraction::GiveMode::MAKE_ALL_COLLECTIBLE;
        // Setting the field alone does not adapt the other settings, so the test calls the handler
        // itself. It switches the give timing to NONE, as checked after the tree is made.
        zone->onGiveModeChanged();
        zone->giveResourceCharacterAnimation = "Punch";
        zone->makeCollectiblesHavePhysics = true;
        // Without this the zone would stay shut until the fifth unit, and the three present at
        // 12.75 s could not be released.
        zone->requireCompleteProductionToUse = false;
    });
    EXPECT_EQ(zone->giveTiming, ResourceSpawnerInteraction::GiveTiming::NONE);
    Until(12.75f);
    ASSERT_EQ(tree->numItems(), 3);
    // The player enters only now: the zone works with a part-filled tree, so standing there
    // earlier would have released units before three had gathered.
    player->transform()->SetPosition({0, 0, 0});
    Frames(1, 0.25f);
    EXPECT_TRUE(tree->hasMadeResourcesCollectible);
    // Three units fill slots 4, 3 and 2. Just after the push they have physics but cannot be
    // collected yet.
    for (int slot = 2; slot < 5; ++slot) {
        EXPECT_TRUE(tree->GetItemSlot(slot)->hasPhysics);
        EXPECT_FALSE(tree->GetItemSlot(slot)->isCollectible);
    }
    // Four frames of 0.25 s make up the second after which the units become collectible.
    Frames(4, 0.25f);
    for (int slot = 2; slot < 5; ++slot) EXPECT_TRUE(tree->GetItemSlot(slot)->isCollectible);
}

TEST_F(ResourceSpawnerTest, TheLastGiveOfADestroyedCharacterIsDroppedAndOnlyThat) {
    ResourceSpawner* tree = MakeUpgradedTree();
    ResourceSpawnerInteraction* zone = AddZone(tree->sceneObject());
    engine::SceneObject* body = MakeRig("Guest");
    auto* guest = Make<BasePlayerCharacter>("guest", [](auto&) {}, body);
    // The guest gets a kinematic body and a small sphere so that the zone can notice it, while
    // gravity and pushes leave it where the test puts it.
    auto* mover = body->AddComponent<engine::RigidBody>();
    mover->SetIsKinematic(true);
    mover->SetUseGravity(false);
    engine::SceneObject::Create("Capsule", body->transform())->AddComponent<engine::SphereCollider>()->SetRadius(0.25f);
    // Keeps the fixture's player as the local one, whatever making a second character has set.
    BasePlayerCharacter::localPlayer = player;
    guest->transform()->SetPosition({0, 0, 0.3f});
    player->transform()->SetPosition({0, 0, 0});
    // The tree is full at 15.25 s; one frame later both characters in the zone have an entry with
    // the time of their last give.
    Until(15.5f);
    ASSERT_EQ(zone->lastGivenTime.size(), 2u);
    // Destroys the guest's character along with its object, which leaves an entry for someone who
    // is gone. The next frame has to drop that entry and leave the player's, so the player's
    // timing is not reset.
    engine::DestroyImmediate(body);
    Frames(1, 0.05f);
    ASSERT_EQ(zone->lastGivenTime.size(), 1u);
    EXPECT_EQ(zone->lastGivenTime[0].first.Get(), player);
}

// ---- The holder and the stacker -----------------------------------------------------------

TEST_F(ResourceSpawnerTest, TheHolderReleasesEachUnitOnceAfterItsTimeAndTheStackerLiftsIt) {
    ResourceSpawnerParenter* holder = nullptr;
    int released = 0;
    BaseResourceSpawner* tree =
        MakeTree<BaseResourceSpawner>(Mode::INSTANTLY_COLLECTIBLE, 0, [&](BaseResourceSpawner& s, engine::SceneObject* object) {
            // One point for all units, at the tree itself, so any difference in height later on
            // comes from the stacker alone.
            s.spawnInfo.type = ResourceSpawnInfoReference::Type::POINT;
            s.spawnInfo.spawnPoint.point = object->transform();
            s.maxProduction = 3;
            holder = object->AddComponent<ResourceSpawnerParenter>();
            holder->point = engine::SceneObject::Create("Hold", object->transform())->transform();
            holder->deparentTiming = ResourceSpawnerParenter::DeparentTiming::DEPARENT_AT_FIXED_TIME;
            auto* stacker = object->AddComponent<ResourceSpawnerDeparentStacker>();
            // The stacker is called by method name, while the listener below only counts, so
            // `released` shows how often the event fired whatever the stacker did.
            holder->deparentFinishedEvent.AddCall(stacker, "Stack");
            holder->deparentFinishedEvent.listeners.Add([&](BaseResourceSpawner*, Pickup*) { ++released; });
        });
    // One unit every 5/3 s from 10.25 s; each is held for 1 s of real time.
    Until(10.5f);
    ASSERT_EQ(tree->numItems(), 1);
    // With three slots, filling from the back puts the first unit in slot 2.
    Pickup* first = tree->GetItemSlot(2);
    EXPECT_EQ(first->transform()->parent(), holder->point.Get());
    EXPECT_FALSE(first->isCollectible);
    EXPECT_EQ(released, 0);
    Until(12.5f);
    EXPECT_EQ(first->transform()->parent(), nullptr);
    EXPECT_TRUE(first->isCollectible);
    EXPECT_EQ(released, 1);
    // Released as the only unit, the first is not lifted and stays at the tree's position.
    EXPECT_EQ(first->transform()->position(), engine::Vector3(10, 0, 10));
    // The second unit is released with two units held: stacked one step up.
    Pickup* second = tree->GetItemSlot(1);
    EXPECT_EQ(second->transform()->parent(), holder->point.Get());
    Until(13.5f);
    EXPECT_EQ(released, 2);
    EXPECT_EQ(second->transform()->position(), engine::Vector3(10, 1, 10));

    // A release of a unit released before, or collected meanwhile, is skipped.
    holder->Deparent(first);
    // The unit has already left the holder, so the call fires no event. A second event would run
    // the stacker again and move a unit that has been placed.
    EXPECT_EQ(released, 2);
    Until(14.0f);
    Pickup* third = tree->GetItemSlot(0);
    ASSERT_NE(third, nullptr);
    // Marked by hand while the holder still has it, before its second is over. When its time comes
    // it is passed over: no event, and it keeps its parent.
    third->isCollected = true;
    Until(16);
    EXPECT_EQ(released, 2);
    EXPECT_EQ(third->transform()->parent(), holder->point.Get());
}

// ---- Upgrades and saving ------------------------------------------------------------------

TEST_F(ResourceSpawnerTest, UpgradesAddSlotsAndSpeedUpAndEveryLevelChangeSavesTheTree) {
    ResourceSpawner* tree = MakeTree(Mode::REQUIRES_ACTION, 0, [this](ResourceSpawner& s, engine::SceneObject*) {
        s.maxProductionUpgrade = production.get();
        s.speedUpgrade = speed.get();
    });
    EXPECT_EQ(tree->maxProductionAdd(), 0);
    EXPECT_FLOAT_EQ(tree->speedMultiplier(), 1);
    // Making a tree writes nothing; the first record comes with the first level change.
    EXPECT_EQ(Record(), "");

    production->SetLevel(1);
    // Level 1 has an effect of 50, and 50% of the base of 5 is 2.5. Rounding up gives 3 more
    // slots, hence 8 in the next check.
    EXPECT_EQ(tree->maxProductionAdd(), 3) << "ceiling of 2.5";
    EXPECT_EQ(tree->finalMaxProduction(), 8);
    EXPECT_EQ(Record(), R"({"maxProductionUpgrade":{"level":1},"speedUpgrade":{"level":0}})");
    speed->SetLevel(2);
    // An effect of 100 halves every production time.
    EXPECT_FLOAT_EQ(tree->speedMultiplier(), 0.5f);
    EXPECT_FLOAT_EQ(tree->finalTimeToProductionAfterHarvest(), 5.0f);
    EXPECT_EQ(Record(), R"({"maxProductionUpgrade":{"level":1},"speedUpgrade":{"level":2}})");

    // A restart: the assets come back at level 0, and the tree's record sets them again.
    engine::DestroyImmediate(tree->sceneObject());
    production->level(0);
    speed->level(0);
    tree = MakeTree(Mode::REQUIRES_ACTION, 0, [this](ResourceSpawner& s, engine::SceneObject*) {
        s.maxProductionUpgrade = production.get();
        s.speedUpgrade = speed.get();
    });
    EXPECT_EQ(production->level(), 1);
    EXPECT_EQ(speed->level(), 2);
    EXPECT_EQ(tree->finalMaxProduction(), 8);
}

TEST_F(ResourceSpawnerTest, ASpeedEffectOfMinusAHundredKeepsTheSpeedWithOneError) {
    // Used as a divisor these effects give 1 - 1 = 0 and 1 - 1.5 = -0.5: a division by zero and a
    // negative time. In both cases the multiplier stays at 1 and the time at its base of 5 s.
    speed->presetAffects = {-100, -150};
    ResourceSpawner* tree = MakeUpgradedTree();
    engine::LogCapture log;
    for (int level : {0, 1}) {
        speed->SetLevel(level);
        EXPECT_FLOAT_EQ(tree->speedMultiplier(), 1.0f);
        EXPECT_FLOAT_EQ(tree->finalTimeToMaxProduction(), 5.0f);
    }
    // Two levels with two queries each, yet the error is logged once, so a tree asked for its
    // speed again and again does not flood the log.
    EXPECT_EQ(log.Count(engine::LogType::Error, "no positive divisor"), 1);
}

TEST_F(ResourceSpawnerTest, AMissingUpgradeIsNeitherWrittenNorReadWithAWarning) {
    Database::Write<std::string>("appleTree", "saveData", R"({"maxProductionUpgrade":{"level":3},"speedUpgrade":{"level":2}})");
    // Starts before the tree is made, because the warning is logged while the record is being
    // loaded.
    engine::LogCapture log;
    ResourceSpawner* tree = MakeTree(Mode::REQUIRES_ACTION, 0, [this](ResourceSpawner& s, engine::SceneObject*) {
        s.speedUpgrade = speed.get();
    });
    EXPECT_EQ(speed->level(), 2);
    EXPECT_EQ(tree->maxProductionAdd(), 0);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "has no maxProductionUpgrade"), 1);
    speed->SetLevel(1);
    // The new record holds only the upgrade the tree has. The level 3 stored for the other one is
    // gone after this save.
    EXPECT_EQ(Record(), R"({"speedUpgrade":{"level":1}})");
}

TEST_F(ResourceSpawnerTest, TheNearestSpawnerOfTheResourceSkipsEmptyOnesWhenAsked) {
    BaseResourceSpawner* tree = MakeTree<BaseResourceSpawner>(Mode::REQUIRES_ACTION);
    const ResourceReference appleRef("apple");
    // The tree has no units yet, and by default such spawners are passed over; false as the last
    // argument lets them count.
    EXPECT_EQ(BaseResourceSpawner::FindNearest({}, appleRef), nullptr);
    EXPECT_EQ(BaseResourceSpawner::FindNearest({}, appleRef, false), tree);
    EXPECT_EQ(BaseResourceSpawner::FindNearest({}, ResourceReference("wood"), false), nullptr);
    // One unit is enough for the tree to be found; it need not be full.
    Until(10.5f);
    EXPECT_EQ(BaseResourceSpawner::FindNearest({}, appleRef), tree);
}

}  // namespace
}  // namespace worldtest
