// One scene played by script: an apple tree that needs an action (five spots, its harvest zone,
// production and speed upgrades bought with money) beside an enemy spawner. The full tree opens
// its zone and gives an apple every 0.25 s of game time, closes it when empty and grows again
// after the quiet time; a bought upgrade is saved at once; a goblin dies and frees its slot.
// Killed mid-way and started again, the upgrade levels come back from the store.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/storage/PreferenceStore.h"
#include "framework/data/EntityCurrencyInventory.h"
#include "framework/persistence/Database.h"
#include "tests/support/TempFolder.h"
#include "tests/world/spawning/SpawnerSceneFixture.h"

namespace worldtest {
namespace {

using namespace Tavik::Core;
using Tavik::Components::ResourceSpawnerInteraction;

using SpawnersAtWorkSceneTest = SpawnerSceneFixture<>;

TEST_F(SpawnersAtWorkSceneTest, TheTreeGivesApplesAtItsPaceTheUpgradeSavesAndTheGoblinFreesItsSlot) {
    MakeUpgrades();
    ResourceSpawner* tree = MakeTree();
    auto* zone = tree->sceneObject()->GetComponent<ResourceSpawnerInteraction>();
    EnemySpawner* cave = MakeGoblinCave();
    player->currencies->AddAmount(CurrencyReference("money"), 100);
    player->transform()->SetPosition({0, 0, 0});

    Until(15, 0.25f);
    EXPECT_FALSE(zone->interactionPoint->isInteractible);
    EXPECT_DOUBLE_EQ(Apples(), 0);
    // Full at 15.25 s: the zone opens in the same frame.
    Until(15.25f, 0.25f);
    EXPECT_TRUE(tree->isFullyProduced());
    EXPECT_TRUE(zone->interactionPoint->isInteractible);
    // Five apples at 0.25 s apart: the first at once, the last one second later.
    Until(15.45f, 0.05f);
    const double first = Apples();
    EXPECT_GE(first, 1);
    Until(16.6f, 0.05f);
    EXPECT_DOUBLE_EQ(Apples(), 5);
    EXPECT_FALSE(zone->interactionPoint->isInteractible);
    EXPECT_EQ(tree->numItems(), 0);

    // Buying the speed upgrade saves the tree's record at once.
    speed->AttemptToBuy();
    EXPECT_EQ(speed->level(), 1);
    EXPECT_EQ(Database::Read<std::string>("appleTree", "saveData", ""),
              R"({"maxProductionUpgrade":{"level":0},"speedUpgrade":{"level":1}})");
    // Growth resumes after the after-harvest time, now 10 / 1.5 s.
    const float emptied = tree->lastHarvest;
    Until(emptied + 6.5f, 0.25f);
    EXPECT_EQ(tree->numItems(), 0);
    Until(emptied + 7.0f, 0.25f);
    EXPECT_EQ(tree->numItems(), 1);

    // The goblin made at the start dies and frees its slot; another comes after 2 s.
    ASSERT_EQ(cave->numItems(), 1);
    EnemyCharacter* goblin = cave->GetItemSlot(0);
    const engine::Ref<EnemyCharacter> dead(goblin);
    EXPECT_EQ(goblin->transform()->position(), engine::Vector3(-20, 0, 0));
    goblin->health()->TakeDamage(goblin->health()->maxHealth + 1);
    EXPECT_EQ(cave->numItems(), 0);
    Until(engine::Time::time() + 2.5f, 0.25f);
    EXPECT_EQ(cave->numItems(), 1);
    // A new goblin (the dead one may be gone, and its memory reused).
    EXPECT_TRUE(!dead || cave->GetItemSlot(0) != dead.Get());
}

struct Report {
    std::int32_t frame = 0;
    std::int32_t productionLevel = 0;
    std::int32_t speedLevel = 0;
};

TEST_F(SpawnersAtWorkSceneTest, KilledMidWayTheUpgradeLevelsComeBack) {
    const engine::testing::TempFolder dir("hole-spawners-kill");
    const std::filesystem::path file = dir / "prefs.db";
    const Report last = KillMidRound<Report>(
        [&](int reports) -> int {
            if (!UseStoreFile(file)) return 2;
            MakeUpgrades();
            MakeTree();
            player->currencies->AddAmount(CurrencyReference("money"), 100);
            Frames(1);
            speed->AttemptToBuy();
            speed->AttemptToBuy();
            production->AttemptToBuy();
            Report report{0, production->level(), speed->level()};
            for (report.frame = 1;; ++report.frame) {
                Frames(1);
                if (write(reports, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) return 3;
            }
        },
        20);
    ASSERT_GE(last.frame, 20);
    EXPECT_EQ(last.speedLevel, 2);
    EXPECT_EQ(last.productionLevel, 1);

    auto opened = engine::PreferenceStore::Open(file);
    ASSERT_TRUE(opened.ok()) << opened.error();
    engine::PreferenceStore::SetCurrent(std::move(*opened));
    MakeUpgrades();
    ResourceSpawner* tree = MakeTree();
    EXPECT_EQ(speed->level(), 2);
    EXPECT_EQ(production->level(), 1);
    EXPECT_EQ(tree->finalMaxProduction(), 8);
    EXPECT_FLOAT_EQ(tree->speedMultiplier(), 0.5f);
}

}  // namespace
}  // namespace worldtest
