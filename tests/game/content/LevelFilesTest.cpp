// The game's level files: every level loads, every copy of every level is laid out on its
// board, a layout made again from the same data is the same bit for bit, and a damaged level
// file (or one naming an unknown object type) is left out with an error while the next loads.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/resources/Application.h"
#include "engine/scene/SceneObject.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/play/GenericObject.h"
#include "game/play/GenericObjectGroup.h"
#include "game/play/GenericObjectPlacer.h"
#include "game/content/Level.h"
#include "game/content/LevelDatabase.h"
#include "game/content/LevelFileLoader.h"
#include "tests/game/GameSceneFixture.h"
#include "tests/support/TempFolder.h"

namespace {

// Runs the game's own level files through the game scene and checks the loaded levels and the
// layouts made from them. Moving to another level takes a fixed sequence: save the index, set the
// state to PLAYING, enter the reset and run a frame, after which GameManager gives the current
// level and its spawned copies. Positions() reads those copies so that two layouts can be
// compared. The last test points the loader at a temporary assets folder with one good file and
// several bad ones, then puts the real folder back.
class LevelFilesTest : public GameSceneFixture {};

// Returns world positions by value, so a first list stays valid after a reset lays the objects out
// again. The order is that of spawnedObjects, so a change in spawn order also counts as a
// different layout.
std::vector<engine::Vector3> Positions() {
    std::vector<engine::Vector3> out;
    for (const auto& o : GameManager::currentObjectGroupInstance->spawnedObjects) out.push_back(o->transform()->position());
    return out;
}

TEST_F(LevelFilesTest, EveryLevelLoadsAndLaysOutEveryCopyOnItsBoard) {
    LoadScene(0);
    LevelDatabase* database = LevelDatabase::instance();
    ASSERT_EQ(database->list.size(), 5u);
    // Starting from 0 also requires the first level to have at least one object.
    int previousTotal = 0;
    for (int index = 0; index < 5; ++index) {
        // Back to the menu on the next level, as a won round does.
        LevelDatabase::SetCurrentLevelIndex(index);
        // EnterReset is ignored in the MENU state, so without this the level would not change.
        GameEvents::state = GameEvents::State::PLAYING;
        GameEvents::EnterReset(true);
        Frames(1);
        Level* level = GameManager::currentLevel();
        // Confirms that the reset really switched levels before the checks below are credited to
        // this index.
        ASSERT_EQ(level->levelIndex(), index);
        const GenericObjectGroup& group = *GameManager::currentObjectGroupInstance;
        EXPECT_GT(group.totalNumObjects(), previousTotal) << level->type << ": each level is bigger than the last";
        previousTotal = group.totalNumObjects();
        auto* placer = level->environmentObjectPlacer();
        ASSERT_NE(placer, nullptr);
        EXPECT_EQ(placer->widenedPlacements, 0) << level->type;
        // Half the board's width plus half a unit of tolerance: a width of 20 allows 10.5 either
        // way. The x size serves for both axes, so the board is taken as square and centred on the
        // origin.
        const float half = placer->area->size().x * 0.5f + 0.5f;
        for (const auto& copy : group.spawnedObjects) {
            // Fatal, because the lines below go through the reference.
            ASSERT_TRUE(copy);
            EXPECT_TRUE(copy->sceneObject()->activeSelf());
            const engine::Vector3 p = copy->transform()->position();
            EXPECT_LE(std::abs(p.x), half) << copy->sceneObject()->name;
            EXPECT_LE(std::abs(p.z), half) << copy->sceneObject()->name;
            EXPECT_GE(p.y, -0.01f) << copy->sceneObject()->name;
            EXPECT_NE(copy->sceneObject()->GetComponent<GenericObjectData>(), nullptr);
        }
    }
}

TEST_F(LevelFilesTest, TheSameLevelIsLaidOutTheSameBitForBit) {
    LoadScene(4);
    const std::vector<engine::Vector3> first = Positions();
    GameEvents::state = GameEvents::State::PLAYING;
    GameEvents::EnterReset(true);
    Frames(1);
    const std::vector<engine::Vector3> second = Positions();
    ASSERT_EQ(first.size(), second.size());
    // Two empty layouts would compare as equal and prove nothing.
    ASSERT_FALSE(first.empty());
    // Compares the bytes, which is stricter than comparing floats: 0.0 and -0.0 count as
    // different. The size check above keeps the read within both lists.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(engine::Vector3)), 0);
}

TEST_F(LevelFilesTest, ADamagedLevelFileIsLeftOutAndTheNextOneLoads) {
    LoadScene(0);
    auto* loader = LevelDatabase::instance()->sceneObject()->GetComponent<LevelFileLoader>();
    ASSERT_NE(loader, nullptr);
    // Kept before the folder is switched, both as the source of the copied file and to restore it
    // at the end.
    const std::filesystem::path realAssets = engine::Application::assetsFolder();
    const engine::testing::TempFolder folder("hole-level-files");
    std::filesystem::create_directories(folder / "prefabs" / "levels");
    std::filesystem::copy_file(realAssets / "prefabs" / "levels" / "Level1.prefab.json",
                               folder / "prefabs" / "levels" / "Good.prefab.json");
    // JSON that breaks off in the middle of a value. The temporary stream closes at the end of the
    // statement, so the file is complete on disk before it is loaded.
    std::ofstream(folder / "prefabs" / "levels" / "Broken.prefab.json") << "{\"objects\": [ {\"name\": ";
    // Well-formed JSON this time, so the refusal has to come from the component name.
    std::ofstream(folder / "prefabs" / "levels" / "UnknownComponent.prefab.json")
        << R"({"objects": [{"name": "X", "components": [{"type": "NoSuchComponent"}]}]})";
    {
        // Level1 with an object type the object database does not know.
        std::ifstream in(realAssets / "prefabs" / "levels" / "Level1.prefab.json");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The quotes are part of the search, so only a whole JSON string matches. The 8 characters
        // replaced below are the six letters and both quotes.
        const auto at = text.find("\"burger\"");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 8, "\"spaceship\"");
        std::ofstream(folder / "prefabs" / "levels" / "UnknownType.prefab.json") << text;
    }
    engine::Application::SetAssetsFolder(folder);
    // With the count taken here, the check for one more at the end also shows that the five
    // refused loads added nothing.
    const std::size_t before = LevelDatabase::instance()->list.size();
    EXPECT_FALSE(loader->LoadLevel("levels/Broken"));
    EXPECT_FALSE(loader->LoadLevel("levels/UnknownComponent"));
    EXPECT_FALSE(loader->LoadLevel("levels/UnknownType"));
    // Neither this name nor the next has a file written for it, and the next also climbs out of
    // the levels folder.
    EXPECT_FALSE(loader->LoadLevel("levels/Missing"));
    EXPECT_FALSE(loader->LoadLevel("../outside"));
    EXPECT_TRUE(loader->LoadLevel("levels/Good"));
    // Restored before the fatal check below, which could otherwise leave the test with the
    // temporary folder still set.
    engine::Application::SetAssetsFolder(realAssets);
    ASSERT_EQ(LevelDatabase::instance()->list.size(), before + 1);
    // The type comes from the contents copied from Level1, not from the file name Good.
    EXPECT_EQ(LevelDatabase::instance()->list.back()->type, "burger-street");
}

}  // namespace
