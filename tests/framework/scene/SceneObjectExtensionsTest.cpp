// SceneObjectExtensions, IListExtensions, Vector3Extensions and CameraUtility.
//
// Sections:
//   1. Scene objects: get-or-add, layers, clearing children, stripping components
//   2. Lists: shuffles and random picks on the seeded shared generator
//   3. Vectors and the cached main camera

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/loop/Engine.h"
#include "engine/math/Random.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "framework/scene/CameraUtility.h"
#include "framework/scene/IListExtensions.h"
#include "framework/scene/SceneObjectExtensions.h"
#include "framework/scene/Vector3Extensions.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Ref;
using engine::SceneObject;

// Adds nothing to the engine fixture; it gives the scene and camera tests their suite name and the
// inherited engine. The list and vector tests further down are plain TEST cases and run without
// it.
class SceneObjectExtensionsTest : public engine::testing::EngineFixture {
protected:
};

// ---- 1. Scene objects -------------------------------------------------------------------

TEST_F(SceneObjectExtensionsTest, GetOrAddComponentAddsOnlyWhenMissing) {
    SceneObject* o = SceneObject::Create("O");
    auto* first = SceneObjectExtensions::GetOrAddComponent<engine::MeshFilter>(o);
    // This call must find the filter the first one added. The count of 1 then rules out an extra
    // filter that comparing the two pointers could miss.
    auto* second = SceneObjectExtensions::GetOrAddComponent<engine::MeshFilter>(o);
    EXPECT_EQ(first, second);
    EXPECT_EQ(o->GetComponents<engine::MeshFilter>().size(), 1u);
}

TEST_F(SceneObjectExtensionsTest, SetChildLayerReachesInactiveDescendants) {
    SceneObject* root = SceneObject::Create("Root");
    SceneObject* child = SceneObject::Create("Child", root->transform());
    SceneObject* grandchild = SceneObject::Create("Grandchild", child->transform());
    // Only the middle object is switched off, but the grandchild becomes inactive through its
    // parent. A walk that skipped inactive objects would leave both on their old layer.
    child->SetActive(false);
    SceneObjectExtensions::SetChildLayer(root, 7);
    EXPECT_EQ(root->layer(), 7);
    EXPECT_EQ(child->layer(), 7);
    EXPECT_EQ(grandchild->layer(), 7);
}

TEST_F(SceneObjectExtensionsTest, DestroyAllChildrenSparesTheExcludedAndTheObjectItself) {
    SceneObject* root = SceneObject::Create("Root");
    // The children are held as Ref handles because a Ref tests false once its object is destroyed,
    // while a raw pointer could not be checked afterwards. The root can stay a raw pointer since
    // the call must spare it.
    Ref<SceneObject> a = SceneObject::Create("A", root->transform());
    Ref<SceneObject> b = SceneObject::Create("B", root->transform());
    Ref<SceneObject> c = SceneObject::Create("C", root->transform());
    // C is inactive so that the test also covers children a search of active objects would miss.
    c->SetActive(false);
    SceneObject* keep[] = {b.Get()};
    SceneObjectExtensions::DestroyAllChildren(root, keep);
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
    EXPECT_FALSE(c);
    // No frame has run since the call, so outside a frame the destroyed children must already have
    // left the child list. Of three children only B remains.
    EXPECT_EQ(root->childCount(), 1u);
}

TEST_F(SceneObjectExtensionsTest, StripComponentsKeepsTransformsAndExcludedTypesAndTakesJointsFirst) {
    SceneObject* root = SceneObject::Create("Root");
    Ref<engine::MeshFilter> filter = root->AddComponent<engine::MeshFilter>();
    Ref<engine::MeshRenderer> renderer = root->AddComponent<engine::MeshRenderer>();
    SceneObject* child = SceneObject::Create("Child", root->transform());
    child->SetActive(false);
    Ref<engine::RigidBody> body = child->AddComponent<engine::RigidBody>();
    // The joint is added after the body on the same object, so removing components in the order
    // they were added would reach the body while the joint still sits beside it. The child is
    // inactive as well, which checks that the strip goes down into inactive objects.
    Ref<engine::FixedJoint> joint = child->AddComponent<engine::FixedJoint>();

    // Exclusion goes by component type and not by object: the renderer survives while the filter
    // beside it on the root is removed.
    const std::type_index keep[] = {std::type_index(typeid(engine::MeshRenderer))};
    SceneObjectExtensions::StripComponents(root, keep);
    EXPECT_FALSE(filter);
    EXPECT_TRUE(renderer);
    EXPECT_FALSE(body);
    EXPECT_FALSE(joint);
    EXPECT_NE(root->transform(), nullptr);
    EXPECT_EQ(child->componentCount(), 1u);  // the transform
}

TEST_F(SceneObjectExtensionsTest, StripComponentsDuringAFrameTakesEffectAtItsEnd) {
    // Calls the strip from a frame callback, where removal takes another path than in the test
    // above: there the handles are checked straight after the call, here only once the step is
    // over.
    struct Stripper : engine::Component {
        Ref<SceneObject> target;
        void OnFrame() override {
            if (target) SceneObjectExtensions::StripComponents(target.Get());
            // Clearing the handle makes this a one-shot, so a later frame would not strip the
            // model again.
            target = nullptr;
        }
    };
    SceneObject* model = SceneObject::Create("Model");
    Ref<engine::RigidBody> body = model->AddComponent<engine::RigidBody>();
    Ref<engine::FixedJoint> joint = model->AddComponent<engine::FixedJoint>();
    // Setting the target after AddComponent is early enough, because OnFrame first runs inside the
    // Step below.
    SceneObject::Create("Stripper")->AddComponent<Stripper>()->target = model;
    engine.Step(0.02f);
    EXPECT_FALSE(body);
    EXPECT_FALSE(joint);
}

// ---- 2. Lists ---------------------------------------------------------------------------

TEST(IListExtensions, ShuffleDrawsOncePerPositionButTheLast) {
    std::vector<int> one = {7};
    // The same seed is set twice. If the bits drawn after the shuffle equal the first bits of a
    // freshly seeded generator, shuffling one element used up no random number.
    engine::Random::InitState(5);
    IListExtensions::Shuffle(one);
    const std::uint32_t afterShuffle = engine::Random::NextBits();
    engine::Random::InitState(5);
    EXPECT_EQ(afterShuffle, engine::Random::NextBits());  // nothing was drawn

    // Two elements: exactly one draw from [0, 2), the same draw a fresh generator makes.
    engine::Random::InitState(9);
    // Predicts the shuffle by making its draw by hand and noting the number that follows. After
    // reseeding, the shuffle must reach the same result and leave the generator at the same place,
    // so an extra or missing draw shows up as a different next value.
    int expected = engine::Random::Range(0, 2);
    std::uint32_t after = engine::Random::NextBits();
    engine::Random::InitState(9);
    std::vector<int> two = {1, 2};
    IListExtensions::Shuffle(two);
    // A draw of 0 leaves {1, 2} as it is and a draw of 1 swaps the pair to {2, 1}.
    EXPECT_EQ(two, expected == 0 ? (std::vector<int>{1, 2}) : (std::vector<int>{2, 1}));
    EXPECT_EQ(engine::Random::NextBits(), after);
}

TEST(IListExtensions, ShuffleKeepsTheElements) {
    engine::Random::InitState(3);
    std::vector<int> list = {1, 2, 3, 4, 5, 6, 7, 8};
    IListExtensions::Shuffle(list);
    // Sorting a copy takes the random order out of the comparison, so a lost or doubled element is
    // the only thing that can fail here.
    std::vector<int> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(IListExtensions, RandomItemsPicksEachSourcePositionAtMostOnce) {
    engine::Random::InitState(11);
    const std::vector<std::string> source = {"a", "b", "c"};
    // Asking for 5 items from a list of 3 gives all 3 once each instead of failing or repeating.
    // The result is sorted because the picks come in random order.
    std::vector<std::string> all = IListExtensions::RandomItems(source, 5);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, source);
    EXPECT_TRUE(IListExtensions::RandomItems(source, 0).empty());
    EXPECT_TRUE(IListExtensions::RandomItems(std::vector<std::string>{}, 3).empty());
    EXPECT_EQ(source.size(), 3u);

    // Equal values are separate positions: both copies of "x" can be picked.
    std::vector<std::string> twice = IListExtensions::RandomItems(std::vector<std::string>{"x", "x"}, 2);
    EXPECT_EQ(twice, (std::vector<std::string>{"x", "x"}));
}

TEST(IListExtensions, RandomPicksFromAnEmptyListAreCallerErrors) {
    // Sized at run time: g++ 12 at -O3 otherwise follows the erase of an empty list it can see,
    // past the throw it cannot, and warns of an index of -1.
    volatile std::size_t none = 0;
    std::vector<int> empty(none);
    EXPECT_THROW(IListExtensions::RandomItem(empty), std::out_of_range);
    EXPECT_THROW(IListExtensions::RemoveRandomItem(empty), std::out_of_range);

    engine::Random::InitState(2);
    std::vector<int> list = {10, 20, 30};
    int removed = IListExtensions::RemoveRandomItem(list);
    EXPECT_EQ(list.size(), 2u);
    // The three values are distinct, so finding none equal to the returned one proves that the
    // element handed back is the element erased.
    EXPECT_EQ(std::count(list.begin(), list.end(), removed), 0);
}

TEST(IListExtensions, RemoveAllDropsEveryMatchingEntry) {
    std::map<std::string, int> counts = {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}};
    // "a" matches by key although 1 is odd, "b" and "d" match by their even values, and only "c"
    // with 3 stays. "a" and "b" are neighbours, so a loop that stepped past an entry after erasing
    // one would leave "b" behind.
    IListExtensions::RemoveAll(counts, [](const std::string& key, int value) { return value % 2 == 0 || key == "a"; });
    EXPECT_EQ(counts, (std::map<std::string, int>{{"c", 3}}));
}

// ---- 3. Vectors and the main camera -----------------------------------------------------

TEST(Vector3Extensions, MultiplyAndFlatten) {
    // Each axis has its own factor: 1 * 2, 2 * 0 and 3 * -1 give (2, 0, -3).
    EXPECT_EQ(Vector3Extensions::Multiply({1, 2, 3}, 2, 0, -1), engine::Vector3(2, 0, -3));
    EXPECT_EQ(Vector3Extensions::Flatten({1, 2, 3}), engine::Vector3(1, 0, 3));
}

TEST_F(SceneObjectExtensionsTest, MainCameraIsCachedAndLookedUpAgainOnceDestroyed) {
    // Looking up before any camera exists must not fix the answer at null; the lookup after the
    // first camera is added has to find it.
    EXPECT_EQ(CameraUtility::mainCamera(), nullptr);
    SceneObject* first = SceneObject::Create("First");
    first->tag = "MainCamera";
    auto* firstCamera = first->AddComponent<engine::Camera>();
    EXPECT_EQ(CameraUtility::mainCamera(), firstCamera);

    // A second main camera does not replace the cached one while it lives.
    SceneObject* second = SceneObject::Create("Second");
    second->tag = "MainCamera";
    auto* secondCamera = second->AddComponent<engine::Camera>();
    EXPECT_EQ(CameraUtility::mainCamera(), firstCamera);

    // Immediate destruction makes the cached camera invalid without a frame passing, so the very
    // next lookup must notice and fall through to the second camera.
    engine::DestroyImmediate(first);
    EXPECT_EQ(CameraUtility::mainCamera(), secondCamera);
}

}  // namespace
