// Trigger reports: contact and leave once each, to both objects, in creation order; the
// overlaps that exist when a trigger appears; colliders that go away while inside.
#include <gtest/gtest.h>

#include "engine/physics/Collider.h"
#include "engine/scene/Transform.h"
#include "tests/engine/physics/PhysicsTestScene.h"

namespace engine::testing {
namespace {

// Every recorder writes into the one log of the fixture, so the tests can check the order of
// reports across objects and not just their number.
class ColliderTriggerTest : public PhysicsScene {
protected:
    // A trigger box of edge 2 at the origin, recording what it reports.
    SceneObject* Zone(const std::string& name = "zone", Vector3 position = Vector3()) {
        SceneObject* zone = Make(name, position);
        AddBox(zone, Vector3(2, 2, 2))->SetIsTrigger(true);
        zone->AddComponent<TriggerRecorder>()->log = &log;
        return zone;
    }
    // A gravity-free body that records what it is told.
    RigidBody* Ball(const std::string& name, Vector3 position) {
        SceneObject* ball = Make(name, position);
        ball->AddComponent<SphereCollider>()->SetRadius(0.25f);
        ball->AddComponent<TriggerRecorder>()->log = &log;
        RigidBody* body = ball->AddComponent<RigidBody>();
        // Without gravity a ball stays where it was placed, so overlaps change only when a test
        // makes them change.
        body->SetUseGravity(false);
        return body;
    }
};

TEST_F(ColliderTriggerTest, ContactAndLeaveArriveOnceEachToBothObjects) {
    Zone();
    // The zone reaches from -1 to 1 and the ball's radius is 0.25, so contact begins near x =
    // -1.25 and ends near 1.25.
    RigidBody* ball = Ball("ball", Vector3(-3, 0, 0));
    ball->SetVelocity(Vector3(5, 0, 0));
    Step(60);  // through the zone and out the other side
    const std::vector<std::string> expected = {"zone: contact ball", "ball: contact zone", "zone: leave ball",
                                               "ball: leave zone"};
    EXPECT_EQ(log, expected);
}

// Two orders are checked at once: pairs are reported by their earlier-created object, and within a
// pair that object is told first. The balls sit 1 apart with radius 0.25, so they do not touch
// each other.
TEST_F(ColliderTriggerTest, ReportsOfOneStepGoByCreationOrder) {
    RigidBody* second = Ball("second", Vector3(0.5f, 0, 0));
    RigidBody* first = Ball("first", Vector3(-0.5f, 0, 0));
    (void)second;
    (void)first;
    Zone("late");
    Step(1);
    const std::vector<std::string> expected = {"second: contact late", "late: contact second",
                                               "first: contact late", "late: contact first"};
    EXPECT_EQ(log, expected) << "the balls were created before the zone, 'second' first";
}

TEST_F(ColliderTriggerTest, OverlapsThatExistWhenATriggerAppearsAreReportedAtTheFirstStep) {
    Ball("ball", Vector3(0, 0, 0));
    Step(3);
    SceneObject* zone = Zone();
    // Switched off before any step has run with it, so the zone has had no chance to report the
    // ball already inside.
    zone->SetActive(false);
    Step(3);
    EXPECT_TRUE(log.empty()) << "an inactive trigger reports nothing";
    zone->SetActive(true);
    Step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"ball: contact zone", "zone: contact ball"}))
        << "the ball was created first";
    Step(20);
    EXPECT_EQ(log.size(), 2u) << "staying inside reports nothing more";
}

TEST_F(ColliderTriggerTest, AColliderThatGoesAwayInsideLeavesWithoutAReport) {
    enum class Way { DisableCollider, DeactivateObject, Destroy };
    // Each way of going away gets a fresh zone and ball; DestroyAll and the cleared log at the end
    // keep one pass from affecting the next.
    for (Way way : {Way::DisableCollider, Way::DeactivateObject, Way::Destroy}) {
        Zone();
        RigidBody* ball = Ball("ball", Vector3(0, 0, 0));
        Step(2);
        ASSERT_EQ(log.size(), 2u);
        // Drops the two contact reports, so even a single leave report would show up below.
        log.clear();
        // Fetched while the ball still exists. After the switch it is used only in the pass that
        // disables the collider, because in the Destroy pass it points to a destroyed object.
        SceneObject* object = ball->sceneObject();
        switch (way) {
            case Way::DisableCollider: object->GetComponent<SphereCollider>()->SetEnabled(false); break;
            case Way::DeactivateObject: object->SetActive(false); break;
            case Way::Destroy: DestroyNow(object); break;
        }
        Step(5);
        EXPECT_TRUE(log.empty()) << static_cast<int>(way);
        if (way == Way::DisableCollider) {
            object->GetComponent<SphereCollider>()->SetEnabled(true);
            Step(1);
            // The overlap was forgotten when the collider was disabled, so both sides are told
            // again although the ball never moved.
            EXPECT_EQ(log.size(), 2u) << "coming back inside is a new contact";
        }
        DestroyAll();
        log.clear();
    }
}

// Deactivates whatever it swallows, as the hole's consumer does.
class Swallower : public Component {
public:
    std::vector<std::string>* log = nullptr;
    void OnTriggerContact(Collider& other) override {
        log->push_back("swallowed " + other.sceneObject()->name);
        // Runs in the middle of reporting, while later reports of the same step are still to come.
        other.sceneObject()->SetActive(false);
    }
};

// The ball carries a recorder and also overlaps the zone, so without the rule the log would hold
// its own contact with the hole and the reports between it and the zone. Only the hole's report,
// which comes first, may remain.
TEST_F(ColliderTriggerTest, AnObjectDeactivatedByAReportGetsNoLaterReportOfThatStep) {
    SceneObject* hole = Make("hole", Vector3());
    AddBox(hole, Vector3(2, 2, 2))->SetIsTrigger(true);
    hole->AddComponent<Swallower>()->log = &log;
    Zone("zone");  // created after the hole: its reports come later in the step
    Ball("ball", Vector3(0, 0, 0));
    Step(3);
    EXPECT_EQ(log, (std::vector<std::string>{"swallowed ball"}));
}

TEST_F(ColliderTriggerTest, StaticCollidersAndIgnoredLayersDoNotTrigger) {
    Zone();
    // Has a collider but no body, and stands inside the zone the whole time.
    SceneObject* post = Make("post", Vector3(0, 0, 0));
    AddBox(post, Vector3(0.2f, 3, 0.2f));
    RigidBody* ball = Ball("ball", Vector3(0, 0.5f, 0));
    ball->sceneObject()->SetLayer(Layers::NameToLayer("Collect"));
    // The zone was left on layer 0, so this pair of layers covers the zone and the ball, and the
    // ball's overlap stays silent.
    Physics::IgnoreLayerCollision(0, Layers::NameToLayer("Collect"));
    Step(3);
    EXPECT_TRUE(log.empty()) << "a static collider needs a body to meet a trigger";
    // Passing false lifts the rule again. The ball has been inside all along, so the next step
    // reports it as a new contact to both sides; the post still adds nothing.
    Physics::IgnoreLayerCollision(0, Layers::NameToLayer("Collect"), false);
    Step(1);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(ColliderTriggerTest, NoReportsWhileAutomaticSimulationIsOff) {
    Zone();
    // Switched off before the first step, so the overlap is not seen until Simulate is called by
    // hand.
    Physics::autoSimulation = false;
    Ball("ball", Vector3(0, 0, 0));
    Step(5);
    EXPECT_TRUE(log.empty());
    Physics::Simulate(kStep);
    EXPECT_EQ(log.size(), 2u) << "a manual step reports";
}

}  // namespace
}  // namespace engine::testing
