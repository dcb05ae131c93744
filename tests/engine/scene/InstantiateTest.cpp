/*
 * Copies object trees and data assets with Instantiate and checks what the copy shares with its
 * template and what is its own. Values travel through Fields, so a member not visited there keeps
 * its default in the copy. References to something inside the copied tree are turned to the copy's
 * counterpart, while those leading outside stay as they are. The copied object's name gets
 * "(Clone)" added.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/loop/Engine.h"
#include "engine/scene/Objects.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

struct Wheel : Component {
    float radius = 0.5f;
    void Fields(FieldVisitor& v) override { v("radius", radius); }
};

// Neither a component nor an asset: a plain struct with its own Fields, which is enough for it to
// be copied as a nested value.
struct Settings {
    int laps = 1;
    std::string label = "none";
    void Fields(FieldVisitor& v) {
        v("laps", laps);
        v("label", label);
    }
};

struct Car : Component {
    // Not visited by Fields, so it starts at 0 in a copy. The active template already counts 1;
    // copying that would make the copy read 2.
    int created = 0;
    float speed = 1.0f;
    Settings settings;
    Ref<Wheel> front;                // inside the template: remapped
    Ref<SceneObject> road;           // outside: kept
    std::vector<Ref<Wheel>> wheels;  // a list of references
    void OnCreate() override { ++created; }
    void Fields(FieldVisitor& v) override {
        v("speed", speed);
        v("settings", settings);
        v("front", front);
        v("road", road);
        v("wheels", wheels);
    }
};

struct Tuning : DataAsset {
    float grip = 0.7f;
    // Differs from the test's {1, 2, 3}, so a copy that appended to the default would end up with
    // five entries.
    std::vector<int> gears{1, 2};
    void Fields(FieldVisitor& v) override {
        v("grip", grip);
        v("gears", gears);
    }
};

// An asset whose own `name` (a display name) hides the object's name.
struct Label : DataAsset {
    std::string name;
    void Fields(FieldVisitor& v) override { v("name", name); }
};

class InstantiateTest : public engine::testing::EngineFixture {};

TEST_F(InstantiateTest, CopiesTheHierarchyAndFieldsAndRemapsReferencesInsideIt) {
    SceneObject* road = SceneObject::Create("Road");
    SceneObject* car = SceneObject::Create("Car");
    car->transform()->SetPosition({1, 2, 3});
    SceneObject* wheelObject = SceneObject::Create("Wheel", car->transform());
    auto* wheel = wheelObject->AddComponent<Wheel>();
    wheel->radius = 0.9f;
    auto* tmpl = car->AddComponent<Car>();
    tmpl->speed = 7.0f;
    tmpl->settings = {3, "fast"};
    tmpl->front = wheel;
    tmpl->road = road;
    tmpl->wheels = {wheel, wheel};

    SceneObject* copy = Instantiate(car);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Car(Clone)");
    EXPECT_EQ(copy->transform()->position(), Vector3(1, 2, 3));
    ASSERT_EQ(copy->childCount(), 1u);
    EXPECT_EQ(copy->GetChild(0)->name, "Wheel");
    auto* c = copy->GetComponent<Car>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->created, 1);  // OnCreate ran before Instantiate returned
    EXPECT_EQ(c->speed, 7.0f);
    EXPECT_EQ(c->settings.laps, 3);
    EXPECT_EQ(c->settings.label, "fast");
    Wheel* copiedWheel = copy->GetChild(0)->GetComponent<Wheel>();
    EXPECT_EQ(copiedWheel->radius, 0.9f);
    EXPECT_EQ(c->front.Get(), copiedWheel);
    EXPECT_EQ(c->road.Get(), road);
    ASSERT_EQ(c->wheels.size(), 2u);
    EXPECT_EQ(c->wheels[1].Get(), copiedWheel);
}

TEST_F(InstantiateTest, KeepsTheTemplatesActiveFlagAndTheLocalPoseUnderAParent) {
    SceneObject* tmpl = SceneObject::Create("Crate");
    tmpl->transform()->SetLocalPosition({0, 1, 0});
    tmpl->AddComponent<Car>();
    tmpl->SetActive(false);
    SceneObject* parent = SceneObject::Create("Shelf");
    // Moved off the origin to tell the two poses apart: keeping the world position would give the
    // copy a local x of -10 instead of 0.
    parent->transform()->SetPosition({10, 0, 0});
    SceneObject* copy = Instantiate(tmpl, parent->transform());
    EXPECT_FALSE(copy->activeSelf());
    // The copy is inactive from the start, so its OnCreate waits for SetActive(true) below.
    EXPECT_EQ(copy->GetComponent<Car>()->created, 0);
    EXPECT_EQ(copy->transform()->localPosition(), Vector3(0, 1, 0));
    EXPECT_EQ(parent->transform()->GetChild(0)->sceneObject(), copy);
    copy->SetActive(true);
    EXPECT_EQ(copy->GetComponent<Car>()->created, 1);
}

TEST_F(InstantiateTest, CopiesADataAssetThroughItsFields) {
    Tuning original;
    original.name = "Tuning";
    original.grip = 0.2f;
    original.gears = {1, 2, 3};
    std::unique_ptr<Tuning> copy = Instantiate(original);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, "Tuning(Clone)");
    EXPECT_EQ(copy->grip, 0.2f);
    EXPECT_EQ(copy->gears, (std::vector<int>{1, 2, 3}));

    // A hidden `name` field keeps its copied value; only the object's name is marked.
    Label label;
    // Label's own name hides the one in Object, so the cast to the base type is what reaches it.
    static_cast<Object&>(label).name = "Label";
    label.name = "Dash";
    std::unique_ptr<Label> labelCopy = Instantiate(label);
    ASSERT_TRUE(labelCopy);
    EXPECT_EQ(labelCopy->name, "Dash");
    EXPECT_EQ(static_cast<Object&>(*labelCopy).name, "Label(Clone)");
}

}  // namespace
}  // namespace engine
