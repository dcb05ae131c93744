/*
 * Exercises three kinds of single-instance access, all read through a static instance() call: a
 * manager that creates itself when no copy exists, a plain component that is looked up but not
 * made, and an asset fetched from the resource store under its type name. Small local types stand
 * in for real users and carry one integer, so a test can tell a placed object from a fresh one.
 * The tests place zero, one or two copies, read instance(), then destroy objects or change scene
 * and read again. Resources are shared by the whole process, so the fixture empties them after a
 * test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/loop/Engine.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Scene.h"
#include "framework/runtime/SafeInstancedAsset.h"
#include "framework/runtime/SafeInstancedComponent.h"
#include "framework/runtime/SafeInstancedManagerComponent.h"
#include "tests/support/EngineFixture.h"

namespace Tavik::Core {
namespace {

// Passing the type to its own base lets instance() return a RunnerService pointer without a cast.
struct RunnerService : SafeInstancedManagerComponent<RunnerService> {
    // A created copy starts at 0, so a nonzero value set on a placed copy shows later whether that
    // copy or a replacement was returned.
    int tuned = 0;
};

struct LevelDirector : SafeInstancedComponent<LevelDirector> {
    int id = 0;
};

struct TuningSheet : SafeInstancedAsset<TuningSheet> {
    int speed = 0;
};

class SafeInstancedTest : public engine::testing::EngineFixture {
protected:
    // An asset added under "TuningSheet" by one test would otherwise still be found by the
    // missing-asset test, making the result depend on test order.
    void TearDown() override { engine::Resources::UnloadAll(); }
};

TEST_F(SafeInstancedTest, ManagerWithNoCopyCreatesOnePersistentObjectNamedAfterTheType) {
    engine::LogCapture log;
    RunnerService* first = RunnerService::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->sceneObject()->name, "RunnerService");
    EXPECT_TRUE(first->sceneObject()->isPersistent());
    EXPECT_EQ(RunnerService::instance(), first);
    EXPECT_EQ(engine::FindObjectsOfType<RunnerService>().size(), 1u);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);

    // It survives a scene change: a created manager lives for the process.
    engine::SceneManager::LoadScene("Next");
    EXPECT_EQ(RunnerService::instance(), first);
}

TEST_F(SafeInstancedTest, ManagerAdoptsTheOnePlacedCopyWithoutMakingItPersistent) {
    auto* placed = engine::SceneObject::Create("Services")->AddComponent<RunnerService>();
    placed->tuned = 7;
    RunnerService* adopted = RunnerService::instance();
    EXPECT_EQ(adopted, placed);
    // Adoption renames the object from "Services" to the type's name, although it leaves its
    // lifetime tied to the scene.
    EXPECT_EQ(placed->sceneObject()->name, "RunnerService");
    EXPECT_FALSE(placed->sceneObject()->isPersistent());

    // It goes with its scene; the next read makes a persistent replacement.
    engine::SceneManager::LoadScene("Next");
    RunnerService* replacement = RunnerService::instance();
    ASSERT_NE(replacement, nullptr);
    // The value 7 is gone, which proves this is a new component. Comparing addresses would not
    // prove it, since freed memory can be reused.
    EXPECT_EQ(replacement->tuned, 0);
    EXPECT_TRUE(replacement->sceneObject()->isPersistent());
}

TEST_F(SafeInstancedTest, ManagerWithTwoPlacedCopiesDestroysBothAndCreatesAFreshOne) {
    // Ref tests false once its object is destroyed, so both copies can be asked about after the
    // cleanup. A raw pointer would dangle there.
    engine::Ref<RunnerService> a = engine::SceneObject::Create("A")->AddComponent<RunnerService>();
    engine::Ref<RunnerService> b = engine::SceneObject::Create("B")->AddComponent<RunnerService>();
    a->tuned = 1;
    b->tuned = 2;
    engine::LogCapture log;
    RunnerService* fresh = RunnerService::instance();
    // One error covers the whole group; it is not repeated for the second copy.
    EXPECT_EQ(log.Count(engine::LogType::Error,
                        "Class RunnerService exists multiple times in violation of singleton pattern. Destroying all copies"),
              1);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->tuned, 0);
    EXPECT_TRUE(fresh->sceneObject()->isPersistent());
    EXPECT_EQ(RunnerService::instance(), fresh);
}

TEST_F(SafeInstancedTest, ManagerWhoseObjectWasDestroyedIsMadeAgain) {
    engine::Ref<RunnerService> first = RunnerService::instance();
    engine::Destroy(first->sceneObject());
    EXPECT_FALSE(first);
    RunnerService* second = RunnerService::instance();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(engine::Ref<RunnerService>(second), first);
}

TEST_F(SafeInstancedTest, PlainComponentIsFoundBeforeItsCreationCallbackAndNeverCreated) {
    engine::LogCapture log;
    // Absence is silent for this kind: null comes back with no log entry, where the asset kind
    // reports an error.
    EXPECT_EQ(LevelDirector::instance(), nullptr);
    EXPECT_TRUE(engine::FindObjectsOfType<LevelDirector>().empty());
    EXPECT_TRUE(log.Entries().empty());

    LevelDirector* placed = nullptr;
    {
        engine::SceneLoadScope building;
        placed = engine::SceneObject::Create("Director")->AddComponent<LevelDirector>();
        // OnCreate is held back until the scope ends; the scene search finds it anyway.
        EXPECT_EQ(LevelDirector::instance(), placed);
    }
    EXPECT_EQ(placed->sceneObject()->name, "Director");  // never renamed
}

TEST_F(SafeInstancedTest, PlainComponentCreatedLastHoldsTheSlot) {
    auto* first = engine::SceneObject::Create("First")->AddComponent<LevelDirector>();
    EXPECT_EQ(LevelDirector::instance(), first);
    auto* second = engine::SceneObject::Create("Second")->AddComponent<LevelDirector>();
    // Creation takes the slot even though the first component was already found and returned.
    EXPECT_EQ(LevelDirector::instance(), second);
    engine::Destroy(second->sceneObject());
    EXPECT_EQ(LevelDirector::instance(), first);  // found again in the scene
}

TEST_F(SafeInstancedTest, AssetIsLoadedByItsShortTypeName) {
    auto sheet = std::make_unique<TuningSheet>();
    sheet->speed = 3;
    // Ownership moves into the store, so the test keeps the pointer that Add returns. The key has
    // to be the type name without its namespace.
    TuningSheet* held = static_cast<TuningSheet*>(engine::Resources::Add("TuningSheet", std::move(sheet)));
    EXPECT_EQ(TuningSheet::instance(), held);
    EXPECT_EQ(TuningSheet::instance()->speed, 3);
}

TEST_F(SafeInstancedTest, MissingAssetLogsOnEveryReadAndReturnsNothing) {
    engine::LogCapture log;
    EXPECT_EQ(TuningSheet::instance(), nullptr);
    EXPECT_EQ(TuningSheet::instance(), nullptr);
    const auto errors = log.Messages(engine::LogType::Error);
    ASSERT_EQ(errors.size(), 2u);
    const std::string fullName = engine::Types::FullName<TuningSheet>();
    // The message has to name the full type twice. The second search starts after the end of the
    // first match, so one mention cannot satisfy both.
    const std::size_t firstMention = errors[0].find(fullName);
    ASSERT_NE(firstMention, std::string::npos);
    EXPECT_NE(errors[0].find(fullName, firstMention + fullName.size()), std::string::npos) << errors[0];

    // An asset of another class under the name is not a TuningSheet.
    engine::Resources::Add("TuningSheet", std::make_unique<engine::DataAsset>());
    EXPECT_EQ(TuningSheet::instance(), nullptr);
}

}  // namespace
}  // namespace Tavik::Core
