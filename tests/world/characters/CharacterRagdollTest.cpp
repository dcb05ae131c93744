// Ragdoll: the bones it finds, switching between animation and physics (bodies, layers, the
// character's own movement and collider), impulses and velocities, and the fixed joints.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/RigidBody.h"
#include "framework/animation/GameSettings.h"
#include "tests/world/characters/CharacterFixture.h"
#include "world/characters/CharacterRagdoll.h"
#include "world/characters/GameCharacter.h"

namespace worldtest {
namespace {

using engine::HumanBodyBones;

// Holds the pieces that MakeRagdoll builds, so that a test can compare what the ragdoll module
// reports with the very components that were put on the rig. The members stay null or empty until
// MakeRagdoll has run, so each test calls it first.
class CharacterRagdollTest : public CharacterFixture {
protected:
    // A character on a rig with bodies on Hips, Spine, Head and LeftHand (and a LeftFoot bone
    // without one), a movement capsule, a capsule collider and a navigation agent on its own object.
    CharacterRagdoll* MakeRagdoll(bool startRagdolled = false) {
        // MakeRig has already made a Head bone, which is why the next loop leaves Head out and the
        // one after it can still find it.
        engine::SceneObject* rig = MakeRig("Ragdoll");
        for (const char* bone : {"Hips", "Spine", "LeftHand", "LeftFoot"})
            engine::SceneObject::Create(bone, rig->transform());
        // The order here fixes the indices used by the tests: 0 Hips, 1 Spine, 2 Head, 3 LeftHand.
        // LeftFoot is left out on purpose, as the bone that exists but has no body.
        for (const char* bone : {"Hips", "Spine", "Head", "LeftHand"}) {
            auto* body = rig->transform()->Find(bone)->sceneObject()->AddComponent<engine::RigidBody>();
            // Without gravity no falling speed builds up in the bodies during the frame run below.
            body->SetUseGravity(false);
            bodies.push_back(body);
        }
        mover = rig->AddComponent<engine::CharacterMover>();
        capsule = rig->AddComponent<engine::CapsuleCollider>();
        agent = rig->AddComponent<engine::NavMeshAgent>();
        // The module is added inside the set-up callback, while Make still holds its
        // SceneLoadScope, so startRagdolled is set before the creation code reads it.
        character = Make<GameCharacter>("npc", [&](GameCharacter& npc) {
            npc.ragdoll = rig->AddComponent<CharacterRagdoll>();
            npc.ragdoll->startRagdolled = startRagdolled;
        }, rig);
        // The character and its ragdoll need one frame to start; the tests read their state
        // straight after this.
        Frames(1);
        return character->ragdoll.Get();
    }
    engine::Animator* Machine() const { return character->sceneObject()->GetComponent<engine::Animator>(); }
    // Falls back to layer 0 when there are no game settings, so the expectations hold with or
    // without them.
    static int RagdollLayer() {
        const GameSettings* settings = GameSettings::instance();
        return settings ? settings->layerRagdoll : 0;
    }
    // Takes an index into `bodies`, not a bone, and returns null when that part has no joint.
    engine::FixedJoint* JointOn(int body) const {
        return bodies[static_cast<std::size_t>(body)]->sceneObject()->GetComponent<engine::FixedJoint>();
    }

    GameCharacter* character = nullptr;
    std::vector<engine::RigidBody*> bodies;  // Hips, Spine, Head, LeftHand
    engine::CharacterMover* mover = nullptr;
    engine::CapsuleCollider* capsule = nullptr;
    engine::NavMeshAgent* agent = nullptr;
};

TEST_F(CharacterRagdollTest, RegistersTheBonesWithBodiesInOrderAndStartsAnimated) {
    CharacterRagdoll* ragdoll = MakeRagdoll();
    ASSERT_EQ(ragdoll->ragdoll.size(), 4u);
    // The order counts as well as the content, since DetachAll works through this list from its
    // front.
    for (std::size_t i = 0; i < bodies.size(); ++i) EXPECT_EQ(ragdoll->ragdoll[i].Get(), bodies[i]);
    EXPECT_EQ(ragdoll->animator.Get(), Machine());
    EXPECT_EQ(ragdoll->FindRigidbodyFromBone(HumanBodyBones::Head), bodies[2]);
    // Two different misses give null: LeftFoot is a bone without a body, RightHand is not on the
    // rig at all.
    EXPECT_EQ(ragdoll->FindRigidbodyFromBone(HumanBodyBones::LeftFoot), nullptr);
    EXPECT_EQ(ragdoll->FindRigidbodyFromBone(HumanBodyBones::RightHand), nullptr);
    for (engine::RigidBody* body : bodies) {
        EXPECT_TRUE(body->isKinematic());
        EXPECT_EQ(body->sceneObject()->layer(), RagdollLayer());
    }
    EXPECT_TRUE(Machine()->enabled());
    EXPECT_TRUE(mover->enabled());
}

TEST_F(CharacterRagdollTest, SwitchingOnAndOffKeepsTheRagdollLayer) {
    CharacterRagdoll* ragdoll = MakeRagdoll(true);
    for (engine::RigidBody* body : bodies) EXPECT_FALSE(body->isKinematic());
    EXPECT_FALSE(Machine()->enabled());
    EXPECT_FALSE(mover->enabled());
    EXPECT_FALSE(capsule->enabled());
    EXPECT_FALSE(agent->enabled());

    // A layer set by hand lasts only until the next switch: SetRagdoll(false) below puts the
    // bodies back on the layer from the settings.
    ragdoll->SetRagdollLayer(3);
    EXPECT_EQ(bodies[1]->sceneObject()->layer(), 3);
    ragdoll->SetRagdoll(false);
    for (engine::RigidBody* body : bodies) {
        EXPECT_TRUE(body->isKinematic());
        EXPECT_EQ(body->interpolation(), engine::RigidbodyInterpolation::Interpolate);
        EXPECT_EQ(body->sceneObject()->layer(), RagdollLayer());
    }
    EXPECT_TRUE(Machine()->enabled());
    EXPECT_TRUE(mover->enabled());
    EXPECT_TRUE(capsule->enabled());
    EXPECT_TRUE(agent->enabled());
}

TEST_F(CharacterRagdollTest, ThrowsByTheNormalisedDirectionAndSetsVelocitiesAsGiven) {
    CharacterRagdoll* ragdoll = MakeRagdoll(true);
    struct Case {
        engine::Vector3 direction;
        float force;
        engine::Vector3 velocity;  // of a body of mass 1 that stood still
    };
    // The direction's length must not count: (0, 0, 3) becomes (0, 0, 1) and times 10 gives 10,
    // not 30. A direction as short as 1e-6 normalises to zero, so it throws nothing, like the zero
    // vector.
    const Case cases[] = {
        {{0, 0, 3}, 10.0f, {0, 0, 10}},
        {{0, 0, 0}, 10.0f, {0, 0, 0}},
        {{0, 0, 1e-6f}, 10.0f, {0, 0, 0}},
        {{2, 0, 0}, 4.0f, {4, 0, 0}},
    };
    for (const Case& c : cases) {
        // The throw adds to the present velocity, so each case has to begin from rest.
        ragdoll->SetVelocity(engine::Vector3::zero());
        ragdoll->ThrowRagdoll(c.direction, c.force);
        for (engine::RigidBody* body : bodies) EXPECT_EQ(body->velocity(), c.velocity);
    }
    // Unlike the throw's direction, this vector is taken unscaled and replaces the old velocity.
    ragdoll->SetVelocity({0, 5, 0});
    for (engine::RigidBody* body : bodies) EXPECT_EQ(body->velocity(), engine::Vector3(0, 5, 0));
}

TEST_F(CharacterRagdollTest, JointsPinPartsAndDetachAllFreesOneAtATime) {
    CharacterRagdoll* ragdoll = MakeRagdoll();
    // Has to be set before the first attachment, because the joint takes its anchor from this
    // field.
    ragdoll->anchor = {0, 1, 0};
    auto* post = engine::SceneObject::Create("Post")->AddComponent<engine::RigidBody>();
    ragdoll->AttachPartTo(HumanBodyBones::LeftHand, post);
    ragdoll->AttachPartTo(HumanBodyBones::Spine, post);
    ragdoll->AttachPartTo(HumanBodyBones::LeftFoot, post);  // no body there: nothing
    engine::FixedJoint* hand = JointOn(3);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->connectedBody.Get(), post);
    EXPECT_FALSE(hand->autoConfigureConnectedAnchor);
    EXPECT_TRUE(hand->enablePreprocessing);
    EXPECT_EQ(hand->connectedAnchor, engine::Vector3::zero());
    EXPECT_EQ(hand->anchor, engine::Vector3(0, 1, 0));
    // Attaching again keeps the part's joint.
    ragdoll->AttachPartTo(HumanBodyBones::LeftHand, bodies[0]);
    // A second attachment reuses the joint and only changes the body it is connected to.
    EXPECT_EQ(bodies[3]->sceneObject()->GetComponents<engine::FixedJoint>().size(), 1u);
    EXPECT_EQ(hand->connectedBody.Get(), bodies[0]);

    // One joint per call, in list order (Spine before LeftHand).
    ragdoll->DetachAll();
    // Spine is index 1 and LeftHand index 3, so the first call frees only the Spine.
    EXPECT_EQ(JointOn(1), nullptr);
    EXPECT_NE(JointOn(3), nullptr);
    ragdoll->DetachAll();
    EXPECT_EQ(JointOn(3), nullptr);
    // No joint is left by now; the call has to return without doing anything.
    ragdoll->DetachAll();

    ragdoll->AttachPartTo(HumanBodyBones::Head, post);
    // Hips has no joint, so this must leave the one on Head alone.
    ragdoll->DetachPart(HumanBodyBones::Hips);
    EXPECT_NE(JointOn(2), nullptr);
    ragdoll->DetachPart(HumanBodyBones::Head);
    EXPECT_EQ(JointOn(2), nullptr);
}

}  // namespace
}  // namespace worldtest
