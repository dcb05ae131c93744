// LevelDatabase and Level: which level is current for every saved index (cycling, a negative
// index, the most negative one), the easy alternative, advancing, the object sets it provides,
// hiding, the colours a level gives its materials, and the theme texts.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "engine/render/Material.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "game/content/Level.h"
#include "game/content/LevelDatabase.h"
#include "game/content/ShapeMesh.h"
#include "game/content/IGenericObjectProvider.h"
#include "services/ABTestManager.h"
#include "tests/support/EngineFixture.h"

using TavikRemoteConfig::ABTestManager;

namespace {

// Checks how a saved integer index is mapped onto a list of levels, and what a level does when it
// is activated or hidden. The fixture fills the database with five bare levels, each with its own
// environment object, so the expected numbers are worked out modulo 5. Tests set the index through
// LevelDatabase's static calls, and Position() turns the level that comes back into its place in
// the list. The preferences, the material library and the easy mode flag are static state, so the
// fixture resets them around each test.
class LevelDatabaseTest : public engine::testing::EngineFixture {
protected:
    LevelDatabaseTest() {
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        MaterialLibrary::Clear();
        engine::SceneObject* holder = engine::SceneObject::Create("Levels");
        database = holder->AddComponent<LevelDatabase>();
        // The expected values in the tests below depend on this count of five.
        for (int i = 0; i < 5; ++i) {
            Level* level = MakeLevel("level-" + std::to_string(i));
            database->list.emplace_back(level);
        }
    }
    ~LevelDatabaseTest() override {
        // Reset here rather than in the test that sets it, so the flag is also cleared when a test
        // stops early.
        ABTestManager::USE_EASY_MODE = false;
        MaterialLibrary::Clear();
    }

    static Level* MakeLevel(const std::string& type) {
        engine::SceneObject* object = engine::SceneObject::Create(type);
        Level* level = object->AddComponent<Level>();
        level->type = type;
        // Created without a parent, so the environment can be active while its level is not.
        engine::SceneObject* environment = engine::SceneObject::Create(type + " environment");
        level->environment = environment;
        return level;
    }

    int Position(Level* level) const {
        for (std::size_t i = 0; i < database->list.size(); ++i)
            if (database->list[i].Get() == level) return static_cast<int>(i);
        // Not in the list. The value differs from -1, which levelIndex() gives for such a level,
        // and from any expected place in the table.
        return -2;
    }

    LevelDatabase* database = nullptr;
};

TEST_F(LevelDatabaseTest, EverySavedIndexSelectsALevelAndTheLevelsCycle) {
    struct Case {
        int index, current, next;
    };
    // Negative indices wrap upwards: -7 + 10 is 3. 2147483648 mod 5 is 3, so INT_MIN lands on 5 -
    // 3 = 2. INT_MAX is the one row where next does not follow current: 2147483647 mod 5 is 2, yet
    // next is 0.
    const Case cases[] = {{0, 0, 1}, {3, 3, 4}, {4, 4, 0}, {7, 2, 3}, {12, 2, 3}, {-1, 4, 0}, {-7, 3, 4},
                          {INT_MIN, 2, 3}, {INT_MAX, 2, 0}};
    for (const Case& c : cases) {
        LevelDatabase::SetCurrentLevelIndex(c.index);
        EXPECT_EQ(Position(LevelDatabase::currentLevel()), c.current) << "index " << c.index;
        EXPECT_EQ(Position(LevelDatabase::nextLevel()), c.next) << "index " << c.index;
    }
}

TEST_F(LevelDatabaseTest, TheDeterministicNumberIsTheMagnitudeModuloTheCount) {
    EXPECT_EQ(LevelDatabase::GetDeterministicRandomNumber(7), 2);
    // Unlike the level index, where -7 selects 3, the sign is dropped here: 7 mod 5 is 2.
    EXPECT_EQ(LevelDatabase::GetDeterministicRandomNumber(-7), 2);
    // 2147483648 mod 5, without overflowing on the negation.
    EXPECT_EQ(LevelDatabase::GetDeterministicRandomNumber(INT_MIN), 3);
}

TEST_F(LevelDatabaseTest, ADamagedSavedIndexReadsAsTheFirstLevel) {
    // Written straight to the store under the key the database reads, because SetCurrentLevelIndex
    // takes only integers.
    engine::PreferenceStore::Current().SetString("level.index", "seven");
    EXPECT_EQ(LevelDatabase::currentLevelIndex(), 0);
    EXPECT_EQ(Position(LevelDatabase::currentLevel()), 0);
}

TEST_F(LevelDatabaseTest, EasyModeSwapsInTheAlternativeOnlyWhenThereIsOne) {
    // Deliberately not added to the list, which is why its levelIndex() is -1 further down.
    Level* easy = MakeLevel("level-1-easy");
    database->list[1]->hasEasyMode = true;
    database->list[1]->alternativeLevel = easy;
    database->list[2]->hasEasyMode = true;  // no alternative
    ABTestManager::USE_EASY_MODE = true;
    LevelDatabase::SetCurrentLevelIndex(1);
    EXPECT_EQ(LevelDatabase::currentLevel(), easy);
    EXPECT_EQ(easy->levelIndex(), -1);
    LevelDatabase::SetCurrentLevelIndex(2);
    // The flag alone is not enough: without an alternative the listed level is used.
    EXPECT_EQ(LevelDatabase::currentLevel(), database->list[2].Get());
    ABTestManager::USE_EASY_MODE = false;
    // The same index now gives the listed level again, so the swap is made when the level is
    // looked up and is not saved.
    LevelDatabase::SetCurrentLevelIndex(1);
    EXPECT_EQ(LevelDatabase::currentLevel(), database->list[1].Get());
}

TEST_F(LevelDatabaseTest, AdvancingSavesTheNextIndex) {
    LevelDatabase::SetCurrentLevelIndex(4);
    LevelDatabase::AdvanceCurrentLevel();
    // Index 4 is the last of five levels, and 5 is saved rather than 0. Wrapping happens on
    // reading, where 5 mod 5 selects the first level.
    EXPECT_EQ(LevelDatabase::currentLevelIndex(), 5);
    EXPECT_EQ(engine::PreferenceStore::Current().GetString("level.index"), "5");
}

TEST_F(LevelDatabaseTest, TheDatabaseIsTheCurrentObjectSetProviderWithOneSetPerLevel) {
    IGenericObjectProvider* provider = IGenericObjectProvider::current();
    ASSERT_EQ(provider, static_cast<IGenericObjectProvider*>(database));
    EXPECT_EQ(provider->GetSetCount(), 5);
    // Compared by address: the provider hands out the level's own group and not a copy.
    EXPECT_EQ(provider->GetSet(2), &database->list[2]->objectGroup);
    EXPECT_EQ(provider->GetSet(5), nullptr);
    EXPECT_EQ(provider->GetSet(-1), nullptr);
    engine::DestroyImmediate(database->list[3]->sceneObject());
    // The destroyed level keeps its slot as an empty reference. If the list closed up, index 3
    // would now give the last level's set instead of null.
    EXPECT_EQ(provider->GetSet(3), nullptr);
}

TEST_F(LevelDatabaseTest, HidingDeactivatesEveryLevelAndEnvironment) {
    database->HideLevels();
    for (const auto& level : database->list) {
        EXPECT_FALSE(level->sceneObject()->activeSelf());
        // The environment is not a child of the level, so it has to be switched off separately.
        EXPECT_FALSE(level->environment->activeSelf());
    }
}

TEST_F(LevelDatabaseTest, ActivatingALevelColoursItsMaterialsByExactName) {
    Level* level = database->list[0].Get();
    level->floorColor = {0.1f, 0.2f, 0.3f, 1};
    level->gridColor = {0.4f, 0.5f, 0.6f, 1};
    level->wallColor = {0.7f, 0.1f, 0.1f, 1};
    level->outsideColor = {0.2f, 0.2f, 0.9f, 1};
    // The lower-case "floor" is the control: it matches no level colour and has to stay white.
    const char* names[] = {"Floor", "World Boundary Inner", "World Boundary Outer", "floor"};
    for (const char* name : names) {
        engine::SceneObject* part = engine::SceneObject::Create(name, level->environment->transform());
        // Switched off while the component is added, so that the material name is in place before
        // the part becomes active.
        part->SetActive(false);
        part->AddComponent<ShapeMesh>()->material = name;
        part->SetActive(true);
    }
    level->OnActivate();
    EXPECT_FALSE(level->sceneObject()->activeSelf());
    EXPECT_TRUE(level->environment->activeSelf());
    // The floor takes two colours, and its main one is gridColor; floorColor goes into
    // "_BlendColor".
    EXPECT_EQ(MaterialLibrary::Find("Floor")->color(), level->gridColor);
    EXPECT_EQ(MaterialLibrary::Find("Floor")->GetColor("_BlendColor"), level->floorColor);
    EXPECT_EQ(MaterialLibrary::Find("World Boundary Inner")->color(), level->wallColor);
    EXPECT_EQ(MaterialLibrary::Find("World Boundary Outer")->color(), level->outsideColor);
    EXPECT_EQ(MaterialLibrary::Find("floor")->color(), engine::Color::white());
}

TEST(LevelThemeTest, FoodAndVehicleTypesHaveTheirDisplayTexts) {
    EXPECT_EQ(FoodTypeExtensions::ToCustomString(FoodType::HOTDOG), "Hot Dog");
    EXPECT_EQ(FoodTypeExtensions::ToCustomString(FoodType::OBSIDIAN), "Obsidian vault");
    EXPECT_EQ(FoodTypeExtensions::ToCustomString(FoodType::COFFEE), "");
    // A value outside the enum gives an empty text, the same answer as for COFFEE.
    EXPECT_EQ(FoodTypeExtensions::ToCustomString(static_cast<FoodType>(42)), "");
    EXPECT_EQ(VehicleTypeExtensions::ToCustomString(VehicleType::ARMOREDVAN), "Armored vehicle");
    EXPECT_EQ(VehicleTypeExtensions::ToCustomString(static_cast<VehicleType>(-1)), "");
}

}  // namespace
