// Spawn controllers: the production modes' timing over game time, the harvest lock, reports of
// items that hold no slot, items destroyed without a report, a lost animation end, and the
// enemy spawner (templates, deaths, the nearest spawner).

#include <gtest/gtest.h>

#include <vector>

#include "engine/log/Debug.h"
#include "engine/loop/Time.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "tests/world/characters/CharacterFixture.h"
#include "world/characters/EnemyCharacter.h"
#include "world/spawning/BaseSpawnController.h"
#include "world/spawning/EnemySpawner.h"

namespace worldtest {
namespace {

using namespace Tavik::Core;
using Timing = TimedSpawnerOptions::TimingType;

// An empty component: the spawner needs a type to hold in its slots, and nothing here depends on
// what a crop does.
class Crop : public engine::Component {};

class CropSpawner : public BaseSpawnController<Crop> {
public:
    // Needs a free slot: the index goes to SetItemSlot unchecked, so a full spawner has to be
    // ruled out before the call.
    Crop* Produce() override {
        const int index = firstFreeItemSlot();
        Crop* crop = engine::SceneObject::Create("Crop")->AddComponent<Crop>();
        // The slot is filled before onProduce runs, so a listener that asks the spawner already
        // finds the crop in it.
        SetItemSlot(index, crop);
        onProduce.Invoke(crop);
        ++produced;
        return crop;
    }
    int produced = 0;
};

// Counts only; the base production that makes nothing.
class EmptySpawner : public BaseSpawnController<Crop> {};

class SpawnControllerTest : public CharacterFixture {
protected:
    // Limits and waits stay at the controller's defaults, which the tests below observe as five
    // items, ten seconds after a harvest and one second between items.
    template <class T = CropSpawner>
    T* MakeSpawner(Timing timing = Timing::FIXED_TIME) {
        auto* spawner = engine::SceneObject::Create("Spawner")->AddComponent<T>();
        spawner->timing = timing;
        spawner->isProductionEnabled = true;
        spawner->onProductionComplete.Add([this] { ++completions; });
        spawner->onHarvest.Add([this] { ++harvests; });
        return spawner;
    }
    // Runs frames of 0.25 s until game time reaches `seconds`.
    void Until(float seconds) {
        while (engine::Time::time() < seconds - 1e-4f) Frames(1);
    }
    // Both counters belong to the fixture, so they add up over the spawners a test makes.
    int completions = 0;
    int harvests = 0;
};

TEST_F(SpawnControllerTest, FixedTimeWaitsForTheAfterHarvestTimeThenAddsOneItemPerShare) {
    CropSpawner* spawner = MakeSpawner();
    // Game time: number of items. One per second, each strictly after the last one's second
    // has passed, on frames of 0.25 s.
    const struct {
        float at;
        int items;
    } table[] = {{5, 0},      {10, 0},    {10.25f, 1}, {11.25f, 1}, {11.5f, 2},
                 {12.5f, 2},  {12.75f, 3}, {14, 4},     {15, 4},     {15.25f, 5}, {20, 5}};
    // Item one comes at 10.25 s, so at 11.25 s exactly one second has passed and nothing is due
    // yet; item two comes at 11.5 s. The rest follow at 12.75, 14 and 15.25 s, a real step of 1.25
    // s.
    for (const auto& row : table) {
        Until(row.at);
        EXPECT_EQ(spawner->numItems(), row.items) << "at " << row.at;
    }
    EXPECT_TRUE(spawner->isFullyProduced());
    // The spawner has been full since 15.25 s, so a count of one at 20 s shows that completion is
    // raised on becoming full, not on each frame spent full.
    EXPECT_EQ(completions, 1);

    // Harvesting one stops production for the after-harvest time, also for the item due.
    EXPECT_TRUE(spawner->OnItemDestroyed(spawner->GetItemSlot(2)));
    EXPECT_EQ(harvests, 1);
    // The later items do not move up: slot 2 is the gap, and the next crop goes there.
    EXPECT_EQ(spawner->firstFreeItemSlot(), 2);
    Until(30);
    EXPECT_EQ(spawner->numItems(), 4);
    Until(30.25f);
    EXPECT_EQ(spawner->numItems(), 5);
    EXPECT_NE(spawner->GetItemSlot(2), nullptr);
}

TEST_F(SpawnControllerTest, InstantFillsEverySlotInOneFrameAndTheFullHarvestLockHoldsUntilEmpty) {
    CropSpawner* spawner = MakeSpawner(Timing::INSTANT);
    spawner->requireFullHarvestToProduce = true;
    Until(10.25f);
    EXPECT_EQ(spawner->numItems(), 5);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(spawner->isProductionHarvestLocked);

    // A full spawner's ProduceAll makes nothing but still completes and locks.
    spawner->ProduceAll();
    EXPECT_EQ(spawner->produced, 5);
    EXPECT_EQ(completions, 2);

    for (int i = 0; i < 4; ++i) spawner->OnItemDestroyed(spawner->GetItemSlot(i));
    // These four harvests happen at 10.25 s, so without the lock new crops would be due just after
    // 20.25 s. Waiting until 40 s leaves the lock as the only thing holding production back.
    Until(40);
    EXPECT_EQ(spawner->numItems(), 1) << "locked while an item remains";
    // The wait counts from the last harvest: emptied at 40 s, still empty at 50 s, full again at
    // 50.25 s.
    const float emptiedAt = engine::Time::time();
    spawner->OnItemDestroyed(spawner->GetItemSlot(4));
    EXPECT_FALSE(spawner->isProductionHarvestLocked);
    Until(emptiedAt + 10);
    EXPECT_EQ(spawner->numItems(), 0);
    Until(emptiedAt + 10.25f);
    EXPECT_EQ(spawner->numItems(), 5);
}

TEST_F(SpawnControllerTest, AReportOfAnItemWithoutASlotIsAnsweredFalseAfterMovingLastHarvest) {
    CropSpawner* spawner = MakeSpawner(Timing::INSTANT);
    Until(10.25f);
    Crop* first = spawner->GetItemSlot(0);
    Crop* stranger = engine::SceneObject::Create("Stranger")->AddComponent<Crop>();
    engine::LogCapture log;
    // Moves the clock on from the production at 10.25 s, so lastHarvest can read 12 only if the
    // refused report itself wrote it.
    Until(12);
    EXPECT_FALSE(spawner->OnItemDestroyed(stranger));
    EXPECT_FLOAT_EQ(spawner->lastHarvest, 12);
    EXPECT_EQ(harvests, 0);
    // This report empties the slot, which turns the next report of the same crop into one of an
    // item without a slot.
    EXPECT_TRUE(spawner->OnItemDestroyed(first));
    // The same item a second time (an enemy that dies twice).
    EXPECT_FALSE(spawner->OnItemDestroyed(first));
    EXPECT_FALSE(spawner->OnItemDestroyed(nullptr));
    EXPECT_EQ(harvests, 1);
    // One warning for each refused report: the stranger, the repeated crop and the null pointer.
    EXPECT_EQ(log.Count(engine::LogType::Warning, "holds none of its slots"), 3);
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
}

TEST_F(SpawnControllerTest, AnItemDestroyedWithoutAReportReadsAsAFreeSlot) {
    CropSpawner* spawner = MakeSpawner(Timing::INSTANT);
    Until(10.25f);
    // Nothing tells the spawner about this, so lastHarvest does not move and the ten seconds are
    // already over. The gap therefore fills in the very next frame.
    engine::DestroyImmediate(spawner->GetItemSlot(1)->sceneObject());
    EXPECT_EQ(spawner->numItems(), 4);
    EXPECT_EQ(spawner->firstFreeItemSlot(), 1);
    Frames(1);
    EXPECT_EQ(spawner->numItems(), 5);
}

TEST_F(SpawnControllerTest, TheBaseProductionSaysOnceThatItMakesNothing) {
    engine::LogCapture log;
    auto* spawner = MakeSpawner<EmptySpawner>(Timing::FIXED_TIME);
    // Several productions fall due between 10 s and 20 s, so a single error shows that the message
    // is not repeated for each attempt.
    Until(20);
    EXPECT_EQ(spawner->numItems(), 0);
    EXPECT_EQ(log.Count(engine::LogType::Error, "Default Produce() was called!"), 1);
}

TEST_F(SpawnControllerTest, ExtraSlotsStayWhenTheBonusShrinks) {
    struct Bonus : CropSpawner {
        int bonus = 2;
        int maxProductionAdd() const override { return bonus; }
    };
    auto* spawner = MakeSpawner<Bonus>(Timing::INSTANT);
    Until(10.25f);
    EXPECT_EQ(spawner->numItems(), 7);
    spawner->bonus = 0;
    // The limit is worked out anew from the bonus, 5 + 0, while the slots made for 5 + 2 stay, so
    // no crop above the new limit is lost.
    EXPECT_EQ(spawner->GetMaxProduction(), 5);
    EXPECT_EQ(spawner->items().size(), 7u);
    EXPECT_EQ(spawner->numItems(), 7);
    // Seven items against a limit of five do not read as fully produced, so this is no test for
    // "at least the limit".
    EXPECT_FALSE(spawner->isFullyProduced());
}

// ---- Production by animation ---------------------------------------------------------------

class AnimatedSpawnTest : public SpawnControllerTest {
protected:
    // Runs before any test body, so the clip, its state and the preset entry exist by the time
    // MakeAnimated builds a rig.
    AnimatedSpawnTest() {
        controller->AddClip("GrowClip", 1.0f).AddEvent(0.5f, "OnAnimationHit");
        controller->AddState("Grow", "GrowClip");
        preset->animations.push_back({"Grow", "Grow", 1.0f, {}, -1.0f});
    }
    CropSpawner* MakeAnimated(const std::string& type) {
        CropSpawner* spawner = MakeSpawner(Timing::FROM_ANIMATION);
        engine::SceneObject* rig = MakeRig("Tree");
        spawner->productionAnimation = rig->GetComponent<CharacterAnimation>();
        spawner->productionAnimationType = type;
        // Without this the first clip would wait out the ten seconds that follow a harvest.
        spawner->timeToProductionAfterHarvest = 0;
        return spawner;
    }
};

TEST_F(AnimatedSpawnTest, EachClipMakesOneItemAtItsHitThenWaitsTheTimeBetween) {
    CropSpawner* spawner = MakeAnimated("Grow");
    // Clip 1 s (hit at 0.5 s), then 1 s between: one item every 2 s.
    Frames(3);
    // Three frames are 0.75 s: past the hit at 0.5 s but before the clip's end, hence one item
    // while the clip still plays.
    EXPECT_EQ(spawner->numItems(), 1);
    EXPECT_TRUE(spawner->isPlayingProduceAnimation);
    Frames(8);
    EXPECT_EQ(spawner->numItems(), 2);
    // Ten more seconds are ample for the three missing items at about two seconds each, and the
    // full spawner completes only once.
    Frames(40);
    EXPECT_EQ(spawner->numItems(), 5);
    EXPECT_EQ(completions, 1);
}

TEST_F(AnimatedSpawnTest, AClipWhoseEndNeverComesIsReleasedByTheFallback) {
    engine::LogCapture log;
    // A type the preset does not list: the animation ignores the start and no end comes.
    CropSpawner* spawner = MakeAnimated("Wither");
    Frames(1);
    // Read after the first start, because isPlayingProduceAnimation looks the same during any
    // start; only a larger serial proves that a new one happened.
    const std::uint64_t first = spawner->productionPlaySerial();
    EXPECT_TRUE(spawner->isPlayingProduceAnimation);
    // No clip: the state clears after the time between animations, and a new start follows.
    Frames(6);
    EXPECT_GT(spawner->productionPlaySerial(), first);
    // Without an animation the spawner keeps trying at the same pace instead of stopping.
    spawner->productionAnimation = nullptr;
    const std::uint64_t before = spawner->productionPlaySerial();
    // Twelve frames are 3 s, room for at least two tries about a second apart. No clip means no
    // hit, so no item appears.
    Frames(12);
    EXPECT_GE(spawner->productionPlaySerial(), before + 2);
    EXPECT_EQ(spawner->numItems(), 0);
}

// ---- Enemy spawner ------------------------------------------------------------------------

class EnemySpawnerTest : public SpawnControllerTest {
protected:
    EnemySpawner* MakeEnemySpawner(engine::Vector3 at, bool withTemplate = true) {
        engine::SceneObject* object = engine::SceneObject::Create("EnemySpawner");
        object->transform()->SetPosition(at);
        auto* spawner = object->AddComponent<EnemySpawner>();
        spawner->timing = Timing::INSTANT;
        spawner->maxProduction = 2;
        spawner->timeToProductionAfterHarvest = 0;
        if (withTemplate) {
            engine::SceneObject* enemy = engine::SceneObject::Create("Goblin");
            // The template stays inactive so that it is not a live enemy itself; the copies made
            // from it are expected to be active.
            enemy->SetActive(false);
            // Enemies teleport through their navigation agent.
            enemy->AddComponent<engine::NavMeshAgent>();
            enemy->AddComponent<EnemyCharacter>()->type = "goblin";
            spawner->enemies.emplace_back(enemy);
        }
        spawner->onHarvest.Add([this] { ++harvests; });
        return spawner;
    }
};

TEST_F(EnemySpawnerTest, ADeadEnemyFreesItsSlotAndADoubleDeathChangesNothing) {
    EnemySpawner* spawner = MakeEnemySpawner({3, 0, 4});
    Frames(1);
    // An assertion that stops the test, because slot 0 is dereferenced right after it.
    ASSERT_EQ(spawner->numItems(), 2);
    EnemyCharacter* enemy = spawner->GetItemSlot(0);
    EXPECT_TRUE(enemy->sceneObject()->activeSelf());
    EXPECT_EQ(enemy->transform()->position(), engine::Vector3(3, 0, 4));
    EXPECT_EQ(enemy->sceneObject()->scene(), spawner->sceneObject()->scene());

    engine::LogCapture log;
    // Raising the event directly, without dealing damage, lets the test make the same enemy die
    // twice.
    enemy->health()->onDeath.Invoke();
    EXPECT_EQ(spawner->GetItemSlot(0), nullptr);
    EXPECT_EQ(harvests, 1);
    enemy->health()->onDeath.Invoke();
    EXPECT_EQ(harvests, 1);
    // The first death found its slot and logged nothing; the one warning comes from the second.
    EXPECT_EQ(log.Count(engine::LogType::Warning, "holds none of its slots"), 1);
    // With no wait after a harvest, one frame is enough to fill the freed slot.
    Frames(1);
    EXPECT_EQ(spawner->numItems(), 2);
}

TEST_F(EnemySpawnerTest, WithoutTemplatesNothingIsMadeAndItSaysSoOnce) {
    engine::LogCapture log;
    EnemySpawner* spawner = MakeEnemySpawner({}, false);
    Frames(10);
    EXPECT_EQ(spawner->numItems(), 0);
    EXPECT_EQ(log.Count(engine::LogType::Error, "no enemy templates"), 1);
}

TEST_F(EnemySpawnerTest, TheNearestEnabledSpawnerWinsAndTheFirstEnabledBreaksTies) {
    // Has to come before any spawner is made: it checks the answer when there is none to choose
    // from.
    EXPECT_EQ(EnemySpawner::FindNearest({}), nullptr);
    EnemySpawner* west = MakeEnemySpawner({-2, 0, 0});
    EnemySpawner* east = MakeEnemySpawner({2, 0, 0});
    EnemySpawner* far = MakeEnemySpawner({9, 0, 0});
    // West and east are both 2 units away, and west was enabled first. From x = 8 the far one is 1
    // unit away and east 6.
    EXPECT_EQ(EnemySpawner::FindNearest({0, 0, 0}), west);
    EXPECT_EQ(EnemySpawner::FindNearest({8, 0, 0}), far);
    west->SetEnabled(false);
    EXPECT_EQ(EnemySpawner::FindNearest({0, 0, 0}), east);
    west->SetEnabled(true);
    // Enabling west again places it behind east, so the same tie now goes to east: the order of
    // enabling decides, not that of creation.
    EXPECT_EQ(EnemySpawner::FindNearest({0, 0, 0}), east);
}

}  // namespace
}  // namespace worldtest
