/*
 * Drives objects through creation, enabling, frames and destruction and checks the exact order of
 * their callbacks. Recorder and a few smaller components write lines to one journal; Take returns
 * those lines and empties it, so each comparison covers only what happened since the last Take.
 * Outside a scene load, an active object is created and enabled at once, while OnStart and the
 * frame callbacks run inside engine.Step, and a Destroy asked for during a frame waits for its
 * end. Later tests change the component lists while they are being walked and remove hundreds of
 * roots in different orders.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/loop/Time.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Scene.h"
#include "tests/support/EngineFixture.h"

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

class LifecycleTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override { journal.clear(); }
    // The scene source is global, so one set by a test must not reach the next.
    void TearDown() override { SceneManager::SetSceneSource(nullptr); }
    std::vector<std::string> Take() { return std::exchange(journal, {}); }
};

TEST_F(LifecycleTest, LoadedSceneRunsEveryOnCreateBeforeAnyOnStartAndFindsTheWholeScene) {
    struct Seeker : Recorder {
        void OnCreate() override {
            Recorder::OnCreate();
            // B is made after A, so finding it here shows that OnCreate is held back until the
            // scene source has returned.
            journal.push_back(Find("B") ? "found B" : "no B");
        }
    };
    SceneManager::SetSceneSource([](std::string_view, Scene& scene) -> Result<void> {
        SceneObject::Create("A", scene)->AddComponent<Seeker>();
        SceneObject::Create("B", scene)->AddComponent<Recorder>();
        return Result<void>::Ok();
    });
    SceneManager::LoadScene("Level");
    // The hold covers the whole scene, but each object gets its OnCreate and OnEnabled together
    // before the next object's turn.
    EXPECT_EQ(Take(), (std::vector<std::string>{"A:OnCreate", "found B", "A:OnEnabled", "B:OnCreate", "B:OnEnabled"}));
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A:OnStart", "B:OnStart", "A:OnFrame", "B:OnFrame"}));
}

TEST_F(LifecycleTest, OnStartRunsOnlyForEnabledComponentsJustBeforeTheirFirstFrame) {
    auto* quiet = SceneObject::Create("Quiet")->AddComponent<Recorder>();
    quiet->SetEnabled(false);
    // OnCreate and OnEnabled ran as soon as the component was added; those lines are dropped so
    // that only later ones count.
    Take();
    engine.RunFrames(2, 0.1f);
    EXPECT_TRUE(Take().empty());
    quiet->SetEnabled(true);
    // Enabling answers at once, but OnStart waits for the next frame and then comes just before
    // OnFrame.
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
    // Inactive while the Recorder is added, so P is created only when SetActive(true) runs below;
    // the journal is emptied after that.
    prefab->SetActive(false);
    prefab->AddComponent<Recorder>();
    SceneObject::Create("S")->AddComponent<Spawner>()->prefab = prefab;
    prefab->SetActive(true);  // the copy keeps the flag; make it active
    Take();
    engine.Step(0.1f);
    // The copy is created in the middle of S's OnFrame and gets no OnFrame in this frame.
    EXPECT_EQ(Take(), (std::vector<std::string>{"P:OnStart", "S:OnStart", "P:OnFrame", "S:OnFrame", "P(Clone):OnCreate",
                                                "P(Clone):OnEnabled"}));
    engine.Step(0.1f);
    // The copy's OnStart comes ahead of all frame callbacks, and its OnFrame comes last because it
    // was created last.
    EXPECT_EQ(Take(), (std::vector<std::string>{"P(Clone):OnStart", "P:OnFrame", "S:OnFrame", "P(Clone):OnFrame"}));
}

TEST_F(LifecycleTest, OnFrameRunsInCreationOrder) {
    // Not in alphabetical order, so sorting by name would fail the test.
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
    // Two frames, two log entries: throwing does not disable the component.
    EXPECT_EQ(log.Count(LogType::Exception, "boom (in OnFrame of "), 2);
    EXPECT_TRUE(log.Contains("on \"T\""));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "N:OnFrame"), 2);
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrameChildrenFirst) {
    struct Killer : Component {
        Ref<SceneObject> target;
        bool stillThereAfterRequest = false;
        void OnFrame() override {
            // Frame 1 is left for the OnStart calls, so the request falls in a frame whose lines
            // can be read alone.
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
    // OnFrame lines from the same step come first, so only the last four are compared. Both
    // OnDisabled calls come before either OnDestroyed, the child first each time; the size check
    // above keeps tail.end() - 4 in range.
    EXPECT_EQ(std::vector<std::string>(tail.end() - 4, tail.end()), expected);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRecorder);
    EXPECT_EQ(Find("Child"), nullptr);
}

TEST_F(LifecycleTest, DestroyOutsideAFrameIsImmediate) {
    Ref<SceneObject> o = SceneObject::Create("Now");
    Ref<Recorder> r = o->AddComponent<Recorder>();
    // Removing a component leaves its object alive, so the object needs its own Destroy.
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
    // OnCreate is missing the second time round: it runs once, on the first activation.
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
    // B is tagged too but inactive; passing true below brings it in, after A.
    EXPECT_EQ(FindObjectsWithTag("Enemy").size(), 1u);
    EXPECT_EQ(FindObjectsOfType<Recorder>().size(), 1u);
    auto all = FindObjectsOfType<Recorder>(true);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->sceneObject(), a);
    EXPECT_EQ(all[1]->sceneObject(), b);
    SceneObject::Create("Leaf", a->transform());
    EXPECT_NE(Find("A/Leaf"), nullptr);
}

// A component that destroys something from inside its own creation, as a component without
// the data it needs does.
struct SelfDestroyer : Recorder {
    enum class What { Object, Component, ObjectAtOnce };
    // Static because OnCreate already runs inside AddComponent, before the caller has a pointer
    // through which to set anything. Each test sets it first, since the value carries over.
    static inline What what = What::Object;
    void OnCreate() override {
        Recorder::OnCreate();
        if (what == What::Component) {
            Destroy(this);
        } else if (what == What::Object) {
            Destroy(sceneObject());
        } else {
            DestroyImmediate(sceneObject());
        }
        // Still uses the component and its object after the destroy call, DestroyImmediate
        // included, so it depends on destruction waiting until creation is over.
        Note("OnCreate returned");
    }
};

TEST_F(LifecycleTest, ADestroyFromInsideCreationWaitsForItAndAddComponentThenReturnsNone) {
    for (SelfDestroyer::What what :
         {SelfDestroyer::What::Object, SelfDestroyer::What::Component, SelfDestroyer::What::ObjectAtOnce}) {
        SelfDestroyer::what = what;
        Ref<SceneObject> object = SceneObject::Create("S");
        Take();
        SelfDestroyer* added = object->AddComponent<SelfDestroyer>();
        EXPECT_EQ(added, nullptr);
        // The lines are the same for all three cases: enabling is still carried through, and then
        // undone by OnDisabled and OnDestroyed.
        EXPECT_EQ(Take(), (std::vector<std::string>{"S:OnCreate", "S:OnCreate returned", "S:OnEnabled", "S:OnDisabled",
                                                    "S:OnDestroyed"}));
        // Only the case that destroyed just the component leaves the object.
        EXPECT_EQ(static_cast<bool>(object), what == SelfDestroyer::What::Component);
        if (object) {
            EXPECT_EQ(object->GetComponent<SelfDestroyer>(), nullptr);
            Destroy(object);
        }
    }
}

TEST_F(LifecycleTest, InstantiateReturnsNoneWhenTheCopyDestroysItselfWhileItIsCreated) {
    SelfDestroyer::what = SelfDestroyer::What::Object;
    // The template sits below an inactive holder, so it is never created itself.
    SceneObject* holder = SceneObject::Create("Holder");
    holder->SetActive(false);
    SceneObject* templ = SceneObject::Create("T", holder->transform());
    // Here AddComponent returns a pointer, because under an inactive parent OnCreate does not run
    // and nothing destroys itself.
    ASSERT_NE(templ->AddComponent<SelfDestroyer>(), nullptr);
    Take();
    EXPECT_EQ(Instantiate(templ), nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"T(Clone):OnCreate", "T(Clone):OnCreate returned",
                                                "T(Clone):OnEnabled", "T(Clone):OnDisabled", "T(Clone):OnDestroyed"}));
    EXPECT_EQ(FindObjectsOfType<SelfDestroyer>(true).size(), 1u);  // the template only
    // The overload that takes a component gives back nothing in the same way.
    EXPECT_EQ(Instantiate(templ->GetComponent<SelfDestroyer>()), nullptr);
}

// ---- Pass lists ----

struct Framer : Component {
    // Overrides OnFrame alone, as LateOnly does OnLateFrame, so each should turn up in just one of
    // the two passes.
    void OnFrame() override { journal.push_back(sceneObject()->name + ":OnFrame"); }
};
struct LateOnly : Component {
    void OnLateFrame() override { journal.push_back(sceneObject()->name + ":OnLateFrame"); }
};
// Overrides through its base only.
struct FramerChild : Framer {};

TEST_F(LifecycleTest, FramePassesVisitTheirOverridersInCreationOrderWhileTheListsChangeUnderThem) {
    struct Meddler : Component {
        Ref<Framer> victim;
        Ref<Framer> quieted;
        void OnFrame() override {
            journal.push_back("M:OnFrame");
            // In frame 2 only, the list is changed from inside the pass, while V and Q are still
            // to come after M.
            if (Time::frameCount() != 2) return;
            SceneObject::Create("Added")->AddComponent<Framer>();  // runs from the next frame
            DestroyImmediate(victim.Get());                       // later in the list: skipped
            quieted->SetEnabled(false);                           // later in the list: skipped
        }
    };
    SceneObject::Create("A")->AddComponent<FramerChild>();
    SceneObject::Create("L")->AddComponent<LateOnly>();
    auto* meddler = SceneObject::Create("M")->AddComponent<Meddler>();
    meddler->victim = SceneObject::Create("V")->AddComponent<Framer>();
    meddler->quieted = SceneObject::Create("Q")->AddComponent<Framer>();
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A:OnFrame", "M:OnFrame", "V:OnFrame", "Q:OnFrame", "L:OnLateFrame"}));
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A:OnFrame", "M:OnFrame", "L:OnLateFrame"}));
    meddler->quieted->SetEnabled(true);
    engine.Step(0.1f);
    // Q returns to its place by creation order, ahead of Added, and does not go to the end.
    EXPECT_EQ(Take(), (std::vector<std::string>{"A:OnFrame", "M:OnFrame", "Q:OnFrame", "Added:OnFrame", "L:OnLateFrame"}));

    // A copy made by type name gets the same passes as its template.
    SceneObject* templ = SceneObject::Create("T");
    templ->AddComponent<LateOnly>();
    // Destroyed outside a frame, so it is gone at once and must not appear in the frames below.
    Destroy(SceneObject::Create("Gone")->AddComponent<Framer>()->sceneObject());
    Instantiate(templ)->name = "Copy";
    engine.RunFrames(2, 0.1f);
    const std::vector<std::string> frame = Take();
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "Copy:OnLateFrame"), 2);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "Gone:OnFrame"), 0);
}

TEST_F(LifecycleTest, OnStartFollowsCreationOrderWhateverTheOrderOfEnabling) {
    auto* first = SceneObject::Create("First")->AddComponent<Recorder>();
    first->SetEnabled(false);
    SceneObject* second = SceneObject::Create("Second");
    second->SetActive(false);
    second->AddComponent<Recorder>();
    SceneObject::Create("Third")->AddComponent<Recorder>();
    // Enabling thus runs Third, Second, First, the reverse of creation order, while OnStart must
    // follow creation.
    second->SetActive(true);
    first->SetEnabled(true);
    Take();
    engine.Step(0.1f);
    const std::vector<std::string> all = Take();
    std::vector<std::string> starts;
    // The same frame also writes OnFrame lines, and they are filtered out.
    std::copy_if(all.begin(), all.end(), std::back_inserter(starts),
                 [](const std::string& line) { return line.ends_with(":OnStart"); });
    EXPECT_EQ(starts, (std::vector<std::string>{"First:OnStart", "Second:OnStart", "Third:OnStart"}));
}

// ---- Destroying many ----

TEST_F(LifecycleTest, DestroyingManyRootsInAnyOrderKeepsTheOthersInOrder) {
    // Three orders, each outside and inside a frame, make six runs over the same scene.
    enum class Order { Creation, Reverse, Alternate };
    for (Order order : {Order::Creation, Order::Reverse, Order::Alternate}) {
        for (bool inFrame : {false, true}) {
            constexpr int kCount = 300;
            std::vector<Ref<SceneObject>> roots;
            for (int i = 0; i < kCount; ++i) roots.emplace_back(SceneObject::Create("R" + std::to_string(i)));
            std::vector<int> doomed;
            for (int i = 0; i < kCount; ++i) {
                // Reverse maps i = 0 to 299. Alternate takes only even indexes, so 150 roots go
                // and R1, R3 up to R299 must remain in that order.
                const int index = order == Order::Creation ? i : order == Order::Reverse ? kCount - 1 - i : i;
                if (order != Order::Alternate || index % 2 == 0) doomed.push_back(index);
            }
            struct Destroyer : Component {
                // Points at the test's locals, which is valid because both frames run while they
                // are in scope.
                std::vector<Ref<SceneObject>>* roots = nullptr;
                std::vector<int>* doomed = nullptr;
                void OnFrame() override {
                    for (int i : *doomed) Destroy((*roots)[static_cast<std::size_t>(i)]);
                    // It removes itself as well, or "D" would be counted among the roots left.
                    Destroy(sceneObject());
                }
            };
            if (inFrame) {
                auto* destroyer = SceneObject::Create("D")->AddComponent<Destroyer>();
                destroyer->roots = &roots;
                destroyer->doomed = &doomed;
                engine.RunFrames(2, 0.1f);
            } else {
                for (int i : doomed) Destroy(roots[static_cast<std::size_t>(i)]);
            }
            std::vector<std::string> left;
            for (SceneObject* root : SceneManager::GetActiveScene().GetRootObjects()) left.push_back(root->name);
            std::vector<std::string> expected;
            for (int i = 0; i < kCount; ++i) {
                const bool gone = std::find(doomed.begin(), doomed.end(), i) != doomed.end();
                EXPECT_EQ(static_cast<bool>(roots[static_cast<std::size_t>(i)]), !gone);
                if (!gone) expected.push_back("R" + std::to_string(i));
            }
            EXPECT_EQ(left, expected);
            // Counts all objects, not only roots, so one dropped from the root list but still
            // findable is caught.
            EXPECT_EQ(FindObjectsOfType<SceneObject>(true).size(), expected.size());
            // Many of these references are empty by now, which Destroy accepts; after Creation and
            // Reverse every one is.
            for (const Ref<SceneObject>& root : roots) Destroy(root);
            // The next run compares the whole root list, so it has to start from an empty scene.
            EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 0u);
        }
    }
}

}  // namespace
}  // namespace engine
