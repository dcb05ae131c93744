// OutlineRemover: what touches the trigger loses its outline; what has none is left alone.

#include <gtest/gtest.h>

#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/SceneObject.h"
#include "game/play/OutlineRemover.h"
#include "tests/support/EngineFixture.h"

namespace {

// Puts one trigger box with the remover at the origin and three bodies around it, then runs
// physics frames and compares their outlines. Only the overlapping body with an outline should
// change; the distant one shows that outlines otherwise keep drawing.
class OutlineRemoverTest : public engine::testing::EngineFixture {
protected:
    ~OutlineRemoverTest() override { DestroyAllObjects(); }
};

TEST_F(OutlineRemoverTest, ABodyThatEntersTheTriggerLosesItsOutline) {
    engine::SceneObject* zone = engine::SceneObject::Create("Zone");
    auto* trigger = zone->AddComponent<engine::BoxCollider>();
    trigger->SetSize(engine::Vector3(4, 4, 4));
    trigger->SetIsTrigger(true);
    zone->AddComponent<OutlineRemover>();

    auto make = [](const char* name, float x) {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        o->transform()->SetPosition(engine::Vector3(x, 0, 0));
        o->AddComponent<engine::BoxCollider>();
        // Kinematic bodies are not pulled by gravity, so each stays where it was put.
        o->AddComponent<engine::RigidBody>()->SetIsKinematic(true);
        return o;
    };
    // The zone reaches 2 units from its centre, so x 0.5 is inside it and x 10 well outside.
    engine::SceneObject* inside = make("Inside", 0.5f);
    auto* outlined = inside->AddComponent<MeshOutline>();
    engine::SceneObject* outside = make("Outside", 10.0f);
    auto* untouched = outside->AddComponent<MeshOutline>();
    // This one overlaps the trigger without an outline component, so the remover has to cope with
    // finding none.
    make("Plain", -0.5f);

    engine.RunFrames(3, 0.02f);
    EXPECT_FALSE(outlined->enabled());
    EXPECT_TRUE(untouched->enabled());
    EXPECT_GT(untouched->framesDrawn, 0) << "the outline's drawing is recorded";
    const auto drawn = outlined->framesDrawn;
    engine.RunFrames(2, 0.02f);
    // The count must stand still over two more frames: the outline is no longer drawn.
    EXPECT_EQ(outlined->framesDrawn, drawn);
}

}  // namespace
