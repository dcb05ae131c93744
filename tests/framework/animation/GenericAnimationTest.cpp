// GenericAnimation and AnimationPreset: clip starts by type, hit and completion callbacks,
// override rules, cancelling, posing, and the props shown while a clip plays.
//
// Sections:
//   1. Fixture (a character with an animator, a preset of three clips and a prop on a bone)
//   2. Timed end and callback order
//   3. Override and superseding
//   4. Cancelling (the planned end of a cancelled clip never ends a later one)
//   5. Posing
//   6. Faults

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "framework/animation/AnimationPreset.h"
#include "framework/animation/GenericAnimation.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Animator;
using engine::AnimatorController;
using engine::SceneObject;

// ---- 1. Fixture -------------------------------------------------------------------------

class GenericAnimationTest : public engine::testing::EngineFixture {
protected:
    // Frames of a quarter second keep every clock reading exact in binary.
    static constexpr float kFrame = 0.25f;

    GenericAnimationTest() {
        // "attack" has a hit event half-way; "wave" has none; "chop" shows an axe.
        controller->AddClip("AttackClip", 1.0f).AddEvent(0.5f, "OnAnimationHit");
        controller->AddClip("WaveClip", 1.0f);
        controller->AddClip("ChopClip", 2.0f);
        controller->AddState("Idle");
        controller->AddState("Attack", "AttackClip");
        controller->AddState("Wave", "WaveClip");
        controller->AddState("Chop", "ChopClip");

        preset->animations.push_back({"attack", "Attack", 1.0f, {}, -1.0f});
        preset->animations.push_back({"wave", "Wave", 1.0f, {}, -1.0f});
        AnimationPreset::AnimationData chop{"chop", "Chop", 2.0f, {}, -1.0f};
        axeTemplate = SceneObject::Create("Axe");
        axeTemplate->transform()->SetLocalPosition({0, 0.5f, 0});
        chop.equipItems.push_back({engine::HumanBodyBones::RightHand, axeTemplate, nullptr});
        preset->animations.push_back(chop);

        character = SceneObject::Create("Character");
        character->SetActive(false);
        hand = SceneObject::Create("RightHand", character->transform());
        hand->transform()->SetPosition({10, 0, 0});
        animator = character->AddComponent<Animator>();
        animator->runtimeAnimatorController = controller.get();
        anim = character->AddComponent<GenericAnimation>();
        anim->animator = animator;
        anim->preset = preset.get();
        character->SetActive(true);
        anim->preset->Find("chop")->Initialize(animator);
        Frame();  // game time past 0, so that delays count from now
    }

    void Frame() { engine.Step(kFrame); }
    void Frames(int n) { engine.RunFrames(n, kFrame); }
    SceneObject* Axe() { return anim->preset->Find("chop")->equipItems[0].item.Get(); }
    // A callback that writes `entry` into the journal.
    GenericAnimation::Callback Note(std::string entry) {
        return [this, entry = std::move(entry)] { journal.push_back(entry); };
    }
    std::vector<std::string> Take() { return std::exchange(journal, {}); }

    std::unique_ptr<AnimatorController> controller = std::make_unique<AnimatorController>();
    std::unique_ptr<AnimationPreset> preset = std::make_unique<AnimationPreset>();
    SceneObject* axeTemplate = nullptr;
    SceneObject* character = nullptr;
    SceneObject* hand = nullptr;
    Animator* animator = nullptr;
    GenericAnimation* anim = nullptr;
    std::vector<std::string> journal;
};

TEST_F(GenericAnimationTest, CreationCopiesThePresetAndInitializeHangsHiddenPropsOnTheirBones) {
    ASSERT_NE(anim->preset.Get(), preset.get());
    EXPECT_EQ(anim->preset->animations.size(), 3u);
    EXPECT_FALSE(preset->Find("chop")->equipItems[0].item);  // the shared asset stays untouched

    SceneObject* axe = Axe();
    ASSERT_NE(axe, nullptr);
    EXPECT_EQ(axe->transform()->parent(), hand->transform());
    EXPECT_FLOAT_EQ(axe->transform()->localPosition().y, 0.5f);  // the template's local pose
    EXPECT_FALSE(axe->activeSelf());

    anim->preset->Find("chop")->Initialize(animator);  // a second call makes no second prop
    EXPECT_EQ(hand->transform()->childCount(), 1);
}

// ---- 2. Timed end and callback order ----------------------------------------------------

TEST_F(GenericAnimationTest, ClipAtDoubleSpeedEndsAfterHalfItsLengthInOrder) {
    anim->onAnimationEventFinished.Add(Note("finish hook"));
    anim->PlayAnimation(
        "chop", 2.0f, true,
        [this] { journal.push_back(Axe()->activeSelf() ? "complete, prop shown" : "complete, prop hidden"); },
        Note("hit"));
    EXPECT_TRUE(anim->IsPlayingAnimation());
    EXPECT_TRUE(anim->IsPlayingAnimation("chop"));
    EXPECT_FALSE(anim->IsPlayingAnimation("wave"));
    EXPECT_TRUE(Axe()->activeSelf());
    EXPECT_FLOAT_EQ(animator->speed, 2.0f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Chop"));

    Frames(3);  // 0.75 s: a clip of 2 s at speed 2 is still running
    EXPECT_TRUE(journal.empty());
    Frames(1);  // 1 s
    EXPECT_EQ(Take(), (std::vector<std::string>{"hit", "complete, prop hidden", "finish hook"}));
    EXPECT_FALSE(anim->IsPlayingAnimation());
    EXPECT_EQ(anim->currentAnimData(), nullptr);
    EXPECT_FLOAT_EQ(animator->speed, 1.0f);

    anim->PlayAnimation("wave");  // the finish hook was one-shot
    Frames(6);
    EXPECT_TRUE(journal.empty());
}

TEST_F(GenericAnimationTest, HitEventFromTheClipRunsTheHitCallbackOnlyOnce) {
    int hits = 0, hooks = 0, completions = 0;
    anim->onAnimationEventHit.Add([&] { ++hooks; });
    anim->PlayAnimation("attack", [&] { ++completions; }, [&] { ++hits; });
    Frames(2);  // the clip's event at 0.5 s
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(hooks, 1);
    EXPECT_EQ(completions, 0);
    Frames(4);  // past the end
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(hooks, 1);
    EXPECT_EQ(completions, 1);
}

TEST_F(GenericAnimationTest, EarlyFinishDropsThePlannedEnd) {
    int completions = 0;
    anim->PlayAnimation("wave", [&] { ++completions; });
    Frame();
    anim->OnAnimationFinished();
    EXPECT_EQ(completions, 1);
    anim->PlayAnimation("chop", [&] { ++completions; });
    Frames(4);  // past the first clip's planned end; the second runs 2 s
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(anim->IsPlayingAnimation("chop"));
}

// ---- 3. Override and superseding --------------------------------------------------------

TEST_F(GenericAnimationTest, OverrideFinishesTheRunningClipFirstAndItsEndLeavesTheNewOneAlone) {
    anim->onAnimationPlay.Add([this](const std::string& type, float, bool, const GenericAnimation::Callback&,
                                     const GenericAnimation::Callback&) { journal.push_back("play " + type); });
    anim->PlayAnimation("wave", Note("wave complete"), Note("wave hit"));
    Frames(2);  // 0.5 s of the 1 s wave
    anim->PlayAnimation("chop", Note("chop complete"));
    EXPECT_EQ(Take(), (std::vector<std::string>{"play wave", "wave hit", "wave complete", "play chop"}));

    Frames(2);  // the wave's planned end has passed
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(anim->IsPlayingAnimation("chop"));
    Frames(6);  // 2 s after the chop started
    EXPECT_EQ(Take(), (std::vector<std::string>{"chop complete"}));
}

TEST_F(GenericAnimationTest, StartWithoutOverrideIsIgnoredWhileAClipRunsAndPlaysAfterIt) {
    anim->PlayAnimation("wave");
    anim->PlayAnimation("chop", 1.0f, false, Note("chop complete"));
    EXPECT_TRUE(anim->IsPlayingAnimation("wave"));
    Frames(4);
    EXPECT_FALSE(anim->IsPlayingAnimation());
    anim->PlayAnimation("chop", 1.0f, false, Note("chop complete"));
    EXPECT_TRUE(anim->IsPlayingAnimation("chop"));
}

TEST_F(GenericAnimationTest, CompletionThatStartsTheNextClipKeepsIt) {
    anim->PlayAnimation("wave", [this] { anim->PlayAnimation("attack", Note("attack complete")); });
    Frames(4);
    EXPECT_TRUE(anim->IsPlayingAnimation("attack"));
    Frames(4);
    EXPECT_EQ(Take(), (std::vector<std::string>{"attack complete"}));
}

// ---- 4. Cancelling ----------------------------------------------------------------------

TEST_F(GenericAnimationTest, CancelledClipsPlannedEndDoesNotEndTheNextClipEarly) {
    // Planned end of "wave" at 1 s; "chop" starts at 0.5 s and runs 2 s.
    anim->PlayAnimation("wave", Note("wave complete"), Note("wave hit"));
    Frame();
    anim->CancelAnimation();
    EXPECT_FALSE(anim->IsPlayingAnimation());
    EXPECT_TRUE(journal.empty());  // a cancel runs no completion
    Frame();
    anim->PlayAnimation("chop", Note("chop complete"), Note("chop hit"));
    // The cancelled clip's callbacks are not lost: they run before the new clip starts.
    EXPECT_EQ(Take(), (std::vector<std::string>{"wave hit", "wave complete"}));

    Frames(4);  // 1.5 s: well past the wave's planned end
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(anim->IsPlayingAnimation("chop"));
    EXPECT_TRUE(Axe()->activeSelf());
    Frames(4);  // 2 s after the chop started
    EXPECT_EQ(Take(), (std::vector<std::string>{"chop hit", "chop complete"}));
    EXPECT_FALSE(Axe()->activeSelf());
}

TEST_F(GenericAnimationTest, CancelledClipStillReportsItsEndAtThePlannedTime) {
    anim->PlayAnimation("chop", Note("chop complete"), Note("chop hit"));
    Frame();
    anim->CancelAnimation();
    EXPECT_FALSE(Axe()->activeSelf());
    EXPECT_EQ(anim->currentAnimData(), nullptr);
    anim->SetAnimationTime("wave", 0.5f);  // a clip posed after the cancel
    Frames(6);
    EXPECT_TRUE(journal.empty());
    Frames(2);  // 2 s after the start
    EXPECT_EQ(Take(), (std::vector<std::string>{"chop hit", "chop complete"}));
    // The posed clip is not the cancelled clip's to end.
    EXPECT_TRUE(anim->IsPlayingAnimation("wave"));
}

TEST_F(GenericAnimationTest, CancelAndRestartBeforeTheSchedulerStepsStillEndsOnTime) {
    // The cancelled clip's timed call has not been taken over by the scheduler when the next
    // clip starts, so cancelling its handle alone would not stop it.
    anim->PlayAnimation("wave", Note("wave complete"));
    anim->CancelAnimation();
    anim->PlayAnimation("chop", Note("chop complete"));
    EXPECT_EQ(Take(), (std::vector<std::string>{"wave complete"}));
    Frames(7);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(anim->IsPlayingAnimation("chop"));
    Frames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"chop complete"}));
}

// ---- 5. Posing --------------------------------------------------------------------------

TEST_F(GenericAnimationTest, PosingShowsTheMidPoseFrozenAndTheNextPlayFinishesIt) {
    int poses = 0;
    anim->onAnimationSetTime.Add([&](const std::string& type, float time) {
        EXPECT_EQ(type, "chop");
        EXPECT_FLOAT_EQ(time, 0.5f);
        ++poses;
    });
    anim->SetAnimationTime("chop", 0.5f);
    EXPECT_EQ(poses, 1);
    EXPECT_TRUE(Axe()->activeSelf());
    EXPECT_FLOAT_EQ(animator->speed, 0.0f);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-5f);
    EXPECT_FALSE(anim->IsPlayingAnimation());
    EXPECT_TRUE(anim->IsPlayingAnimation("chop"));
    Frames(12);  // a pose schedules no end
    EXPECT_TRUE(anim->IsPlayingAnimation("chop"));

    anim->PlayAnimation("wave", Note("wave complete"));
    EXPECT_FALSE(Axe()->activeSelf());
    EXPECT_TRUE(anim->IsPlayingAnimation("wave"));
    EXPECT_FLOAT_EQ(animator->speed, 1.0f);
    Frames(4);
    EXPECT_EQ(Take(), (std::vector<std::string>{"wave complete"}));
}

// ---- 6. Faults --------------------------------------------------------------------------

TEST_F(GenericAnimationTest, UnknownTypeOrNonPositiveSpeedPlaysNothingAndKeepsTheRunningClip) {
    engine::LogCapture log;
    anim->PlayAnimation("wave", Note("wave complete"));
    anim->PlayAnimation("dance", Note("dance complete"));
    anim->PlayAnimation("chop", 0.0f, true, Note("chop complete"));
    anim->SetAnimationTime("dance", 0.5f);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(anim->IsPlayingAnimation("wave"));
    EXPECT_EQ(log.Count(engine::LogType::Warning, "no clip \"dance\""), 2);
    Frames(4);
    EXPECT_EQ(Take(), (std::vector<std::string>{"wave complete"}));
}

TEST_F(GenericAnimationTest, ComponentWithoutPresetRemovesItsObject) {
    engine::LogCapture log;
    SceneObject* broken = SceneObject::Create("Broken");
    engine::Ref<SceneObject> ref(broken);
    broken->AddComponent<GenericAnimation>();
    EXPECT_FALSE(ref);
    EXPECT_EQ(log.Count(engine::LogType::Error, "has no animation preset"), 1);
}

TEST_F(GenericAnimationTest, PlannedEndOfADestroyedComponentIsHarmless) {
    anim->PlayAnimation("wave", Note("wave complete"));
    engine::Destroy(character);
    Frames(6);
    EXPECT_TRUE(journal.empty());
}

}  // namespace
