#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Time.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

std::vector<std::string> journal;

// Writes every callback it gets to the journal as "<object>:<callback>".
struct Recorder : Component {
    void Note(const char* what) { journal.push_back(sceneObject()->name + ":" + what); }
    void OnCreate() override { Note("OnCreate"); }
    void OnStart() override { Note("OnStart"); }
    void OnFrame() override { Note("OnFrame"); }
    void OnEnabled() override { Note("OnEnabled"); }
    void OnDisabled() override { Note("OnDisabled"); }
    void OnDestroyed() override { Note("OnDestroyed"); }
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { journal.clear(); }
    void TearDown() override { SceneManager::SetSceneSource(nullptr); }
    std::vector<std::string> Take() { return std::exchange(journal, {}); }
    Engine engine{ClockMode::Manual};
};

TEST_F(LifecycleTest, LoadedSceneRunsEveryOnCreateBeforeAnyOnStartAndFindsTheWholeScene) {
    struct Seeker : Recorder {
        void OnCreate() override {
            Recorder::OnCreate();
            journal.push_back(Find("B") ? "found B" : "no B");
        }
    };
    SceneManager::SetSceneSource([](std::string_view, Scene& scene) -> Result<void> {
        SceneObject::Create("A", scene)->AddComponent<Seeker>();
        SceneObject::Create("B", scene)->AddComponent<Recorder>();
        return Result<void>::Ok();
    });
    SceneManager::LoadScene("Level");
    EXPECT_EQ(Take(), (std::vector<std::string>{"A:OnCreate", "found B", "A:OnEnabled", "B:OnCreate", "B:OnEnabled"}));
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A:OnStart", "B:OnStart", "A:OnFrame", "B:OnFrame"}));
}

TEST_F(LifecycleTest, OnStartRunsOnlyForEnabledComponentsJustBeforeTheirFirstFrame) {
    auto* quiet = SceneObject::Create("Quiet")->AddComponent<Recorder>();
    quiet->SetEnabled(false);
    Take();
    engine.RunFrames(2, 0.1f);
    EXPECT_TRUE(Take().empty());
    quiet->SetEnabled(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Quiet:OnEnabled"}));
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Quiet:OnStart", "Quiet:OnFrame"}));
}

TEST_F(LifecycleTest, ObjectInstantiatedDuringAFrameIsCreatedAtOnceAndStartsInTheNextFrame) {
    struct Spawner : Recorder {
        SceneObject* prefab = nullptr;
        bool spawned = false;
        void OnFrame() override {
            Recorder::OnFrame();
            if (!spawned) Instantiate(prefab);
            spawned = true;
        }
    };
    SceneObject* prefab = SceneObject::Create("P");
    prefab->SetActive(false);
    prefab->AddComponent<Recorder>();
    SceneObject::Create("S")->AddComponent<Spawner>()->prefab = prefab;
    prefab->SetActive(true);  // the copy keeps the flag; make it active
    Take();
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"P:OnStart", "S:OnStart", "P:OnFrame", "S:OnFrame", "P(Clone):OnCreate",
                                                "P(Clone):OnEnabled"}));
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"P(Clone):OnStart", "P:OnFrame", "S:OnFrame", "P(Clone):OnFrame"}));
}

TEST_F(LifecycleTest, OnFrameRunsInCreationOrder) {
    for (const char* name : {"C", "A", "B"}) SceneObject::Create(name)->AddComponent<Recorder>();
    engine.Step(0.1f);
    Take();
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"C:OnFrame", "A:OnFrame", "B:OnFrame"}));
}

TEST_F(LifecycleTest, AnExceptionInOneCallbackIsLoggedAndTheNextCallbackStillRuns) {
    struct Thrower : Component {
        void OnFrame() override { throw std::runtime_error("boom"); }
    };
    SceneObject::Create("T")->AddComponent<Thrower>();
    SceneObject::Create("N")->AddComponent<Recorder>();
    LogCapture log;
    engine.RunFrames(2, 0.1f);
    EXPECT_EQ(log.Count(LogType::Exception, "boom (in OnFrame of "), 2);
    EXPECT_TRUE(log.Contains("on \"T\""));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "N:OnFrame"), 2);
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrameChildrenFirst) {
    struct Killer : Component {
        Ref<SceneObject> target;
        bool stillThereAfterRequest = false;
        void OnFrame() override {
            if (Time::frameCount() != 2) return;
            Destroy(target.Get());
            stillThereAfterRequest = static_cast<bool>(target);
        }
    };
    SceneObject* parent = SceneObject::Create("Parent");
    parent->AddComponent<Recorder>();
    SceneObject* child = SceneObject::Create("Child", parent->transform());
    Ref<Recorder> childRecorder = child->AddComponent<Recorder>();
    Ref<SceneObject> parentRef = parent;
    auto* killer = SceneObject::Create("Killer")->AddComponent<Killer>();
    killer->target = parent;
    engine.Step(0.1f);
    Take();
    engine.Step(0.1f);
    EXPECT_TRUE(killer->stillThereAfterRequest);
    std::vector<std::string> tail = Take();
    std::vector<std::string> expected{"Child:OnDisabled", "Parent:OnDisabled", "Child:OnDestroyed", "Parent:OnDestroyed"};
    ASSERT_GE(tail.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(tail.end() - 4, tail.end()), expected);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRecorder);
    EXPECT_EQ(Find("Child"), nullptr);
}

TEST_F(LifecycleTest, DestroyOutsideAFrameIsImmediate) {
    Ref<SceneObject> o = SceneObject::Create("Now");
    Ref<Recorder> r = o->AddComponent<Recorder>();
    Destroy(r.Get());
    EXPECT_FALSE(r);
    EXPECT_TRUE(o);
    Destroy(o);
    EXPECT_FALSE(o);
}

TEST_F(LifecycleTest, ActivationDrivesCreateEnableAndDisable) {
    SceneObject* parent = SceneObject::Create("Parent");
    parent->SetActive(false);
    SceneObject* child = SceneObject::Create("Kid", parent->transform());
    child->AddComponent<Recorder>();
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(Take().empty());  // an inactive object is not created yet
    parent->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Kid:OnCreate", "Kid:OnEnabled"}));
    parent->SetActive(false);
    parent->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Kid:OnDisabled", "Kid:OnEnabled"}));
}

TEST_F(LifecycleTest, SceneLoadKeepsPersistentObjectsOnly) {
    Ref<SceneObject> keep = SceneObject::Create("Keep");
    Ref<SceneObject> lose = SceneObject::Create("Lose");
    DontDestroyOnLoad(keep.Get());
    SceneManager::LoadScene("Next");
    EXPECT_TRUE(keep);
    EXPECT_TRUE(keep->isPersistent());
    EXPECT_FALSE(lose);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Next");
}

TEST_F(LifecycleTest, FindersWorkInCreationOrderAndSkipInactiveUnlessAsked) {
    SceneObject* a = SceneObject::Create("A");
    a->tag = "Enemy";
    SceneObject* b = SceneObject::Create("B");
    b->tag = "Enemy";
    a->AddComponent<Recorder>();
    b->AddComponent<Recorder>();
    b->SetActive(false);
    EXPECT_EQ(FindWithTag("Enemy"), a);
    EXPECT_EQ(FindObjectsWithTag("Enemy").size(), 1u);
    EXPECT_EQ(FindObjectsOfType<Recorder>().size(), 1u);
    auto all = FindObjectsOfType<Recorder>(true);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->sceneObject(), a);
    EXPECT_EQ(all[1]->sceneObject(), b);
    SceneObject::Create("Leaf", a->transform());
    EXPECT_NE(Find("A/Leaf"), nullptr);
}

}  // namespace
}  // namespace engine
