// Character animation: the return to movement after a clip (or not), the movement parameters,
// the hands placed by the IK pass, the deep child search, and the character modules' owner.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/world/characters/CharacterFixture.h"
#include "world/characters/CharacterAnimation.h"
#include "world/characters/IKHands.h"

namespace worldtest {
namespace {

class CharacterAnimationTest : public CharacterFixture {
protected:
    // Adds a one-second clip, its state and the preset entry that maps the id "wave" to the state
    // "Wave", before the rig is built on them. The single frame at the end lets the rig start, so
    // each test begins in the movement state.
    CharacterAnimationTest() {
        controller->AddClip("WaveClip", 1.0f);
        controller->AddState("Wave", "WaveClip");
        preset->animations.push_back({"wave", "Wave", 1.0f, {}, -1.0f});
        rig = MakeRig("Rig");
        anim = rig->GetComponent<CharacterAnimation>();
        animator = rig->GetComponent<engine::Animator>();
        Frames(1);
    }
    std::string State() const { return animator->GetCurrentAnimatorStateInfo(0).name; }

    engine::SceneObject* rig = nullptr;
    CharacterAnimation* anim = nullptr;
    engine::Animator* animator = nullptr;
    std::vector<std::string> journal;
};

TEST_F(CharacterAnimationTest, AClipReturnsToMovementBeforeItsCompletionRuns) {
    EXPECT_EQ(anim->animator.Get(), animator);
    EXPECT_EQ(State(), "Movement");
    // The completion records the state it sees when it is called, so the journal shows the order
    // of the two events and not just that both happened.
    anim->PlayAnimation("wave", [&] { journal.push_back("done in " + State()); });
    EXPECT_EQ(State(), "Wave");
    // Five quarter-second frames make 1.25 s, just past the one-second clip.
    Frames(5);
    EXPECT_EQ(journal, (std::vector<std::string>{"done in Movement"}));
    EXPECT_FALSE(anim->IsPlayingAnimation("wave"));
}

TEST_F(CharacterAnimationTest, AClipWithNoReturnKeepsItsPoseAndBlocksUntilAllowed) {
    // The completion still runs at the end of the clip; what is held back is the return to
    // movement, so the clip counts as playing long after its second is over.
    anim->PlayAnimationWithNoReturnToMovement("wave", 1.0f, true, [&] { journal.push_back("done"); });
    Frames(5);
    EXPECT_EQ(journal, (std::vector<std::string>{"done"}));
    EXPECT_EQ(State(), "Wave");
    EXPECT_TRUE(anim->IsPlayingAnimation("wave"));
    anim->PlayAnimation("Death", 1.0f, false);  // no override: ignored
    EXPECT_TRUE(anim->IsPlayingAnimation("wave"));
    anim->PlayMovementAnimation();  // force-playing: nothing
    EXPECT_EQ(State(), "Wave");
    // Lifts the block and goes back to movement in the same call: the state is read with no frame
    // in between.
    anim->AllowReturnToMovement();
    EXPECT_EQ(State(), "Movement");
    EXPECT_FALSE(anim->IsPlayingAnimation());
}

TEST_F(CharacterAnimationTest, MovementParametersAreSetOnTheStateMachine) {
    anim->SetMovementAnimationSpeed(2.5f);
    anim->SetMovementAnimationVector({0.25f, -1});
    EXPECT_EQ(animator->GetFloat("Speed"), 2.5f);
    EXPECT_EQ(animator->GetFloat("x"), 0.25f);
    EXPECT_EQ(animator->GetFloat("y"), -1.0f);
}

TEST_F(CharacterAnimationTest, FindDeepChildTakesTheFirstMatchDepthFirstAndSkipsTheParent) {
    engine::SceneObject* root = engine::SceneObject::Create("Hand_L");
    engine::SceneObject* first = engine::SceneObject::Create("Arm", root->transform());
    engine::SceneObject* grandchild = engine::SceneObject::Create("Hand_L", first->transform());
    // This match is nearer the root but comes after Arm. A breadth-first search would return it,
    // while depth first goes down through Arm and meets the grandchild earlier.
    engine::SceneObject::Create("Hand_L", root->transform());
    EXPECT_EQ(IKHands::FindDeepChild(root->transform(), "Hand_L"), grandchild->transform());
    EXPECT_EQ(IKHands::FindDeepChild(root->transform(), "hand_l"), nullptr);  // exact case
}

TEST_F(CharacterAnimationTest, TheIKPassPlacesKnownHandsOnlyWhileActive) {
    // The layer has to ask for the IK pass, or the hands component would get no chance to set
    // weights and positions.
    controller->layers[0].iKPass = true;
    engine::SceneObject* body = engine::SceneObject::Create("Body");
    // Kept inactive while it is put together, because the hands are looked up by name once the
    // body is activated; by then Hand_L and the flag for the lookup must be in place.
    body->SetActive(false);
    engine::SceneObject::Create("Hand_L", body->transform());
    auto* machine = body->AddComponent<engine::Animator>();
    machine->runtimeAnimatorController = controller.get();
    auto* hands = body->AddComponent<IKHands>();
    hands->manuallySpecifyHands = false;  // found by name; there is no right hand
    auto* points = engine::SceneObject::Create("Points")->AddComponent<IKHandPositions>();
    points->attachLeft = engine::SceneObject::Create("GripL")->transform();
    points->attachLeft->SetPosition({1, 2, 3});
    hands->handPositions = points;
    // Both weights are set, so the zero read for the right hand at the end comes from its missing
    // hand object and not from a weight left at its default.
    hands->leftHandPositionWeight = hands->rightHandPositionWeight = 0.75f;
    body->SetActive(true);
    ASSERT_TRUE(hands->leftHandObj);
    EXPECT_FALSE(hands->rightHandObj);

    Frames(2);  // inactive: untouched
    EXPECT_EQ(machine->GetIKPositionWeight(engine::AvatarIKGoal::LeftHand), 0.0f);
    hands->isActive = true;
    Frames(1);
    EXPECT_EQ(machine->GetIKPositionWeight(engine::AvatarIKGoal::LeftHand), 0.75f);
    EXPECT_EQ(machine->GetIKPosition(engine::AvatarIKGoal::LeftHand), engine::Vector3(1, 2, 3));
    EXPECT_EQ(machine->GetIKPositionWeight(engine::AvatarIKGoal::RightHand), 0.0f);  // no hand object
}

}  // namespace
}  // namespace worldtest
