// SimpleAnimation: pooled tweens on scaled frame time.
//
// Sections:
//   1. Fixture (manual clock, quarter-second frames)
//   2. Progress, easing and delay
//   3. Take-over, pause and stopped time
//   4. Cancelling
//   5. Pool and handles
//   6. Faults and zero durations
//   7. Ready-made tweens

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Time.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "framework/runtime/SimpleAnimation.h"
#include "tests/support/EngineFixture.h"

namespace Tavik::Core {
namespace {

using engine::ClockMode;
using engine::Engine;
using engine::LogCapture;
using engine::LogType;
using engine::Quaternion;
using engine::Time;
using engine::Vector3;
using TimeStep = SimpleAnimation::TimeStep;

// ---- 1. Fixture -------------------------------------------------------------------------

class SimpleAnimationTest : public engine::testing::LoggedEngineFixture {
protected:
    // Quarter seconds keep every progress value exact in binary.
    static constexpr float kFrame = 0.25f;

    // One frame is a quarter of a one-second tween, so four frames land exactly on progress 1.0
    // with no rounding.
    void Frame() { engine.Step(kFrame); }
    void Frames(int n) { engine.RunFrames(n, kFrame); }
    // Fetched anew at each use, because a test may destroy the runner and a stored reference would
    // then dangle.
    SimpleAnimation& runner() { return *SimpleAnimation::instance(); }

};

// ---- 2. Progress, easing and delay ------------------------------------------------------

TEST_F(SimpleAnimationTest, LinearTweenReportsItsStartAtOnceAndCompletesInTheStepThatReachesOne) {
    std::vector<float> seen;
    // Holds the number of progress reports seen when completion ran; -1 means it never ran. A
    // final value of 5 shows that the report of 1.0 came before the completion callback, within
    // the same step.
    int completedAfter = -1;
    SimpleAnimation::AnimateLinear(1.0f, [&](float v) { seen.push_back(v); },
                                   [&] { completedAfter = static_cast<int>(seen.size()); });
    // The report of 0 is made inside the AnimateLinear call, before any frame has run.
    EXPECT_EQ(seen, std::vector<float>{0.0f});
    Frames(4);
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(completedAfter, 5);
    EXPECT_EQ(runner().numAnimations(), 0);
    // Two further frames must add nothing, since the finished tween has left the runner.
    Frames(2);
    EXPECT_EQ(seen.size(), 5u);
}

TEST_F(SimpleAnimationTest, SmoothEasingPassesTheMiddleAndMovesSlowestAtTheEnds) {
    std::vector<float> seen;
    SimpleAnimation::Animate(1.0f, 0.0f, TimeStep::SMOOTH, [&](float v) { seen.push_back(v); });
    Frames(4);
    // One report from the call and four from the frames. The assertion stops the test before the
    // indexing below could run past the end.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_FLOAT_EQ(seen[1], 0.15625f);  // 3t^2 - 2t^3 at 0.25
    EXPECT_FLOAT_EQ(seen[2], 0.5f);
    EXPECT_FLOAT_EQ(seen[4], 1.0f);
    // Equal steps of progress: the first and last move less than the middle ones.
    EXPECT_LT(seen[1] - seen[0], seen[2] - seen[1]);
    // The values are 0, 0.15625, 0.5, 0.84375 and 1, so the steps between them are 0.15625,
    // 0.34375, 0.34375 and 0.15625.
    EXPECT_LT(seen[4] - seen[3], seen[3] - seen[2]);
}

TEST_F(SimpleAnimationTest, DelayHoldsTheTweenAndDropsItsOvershoot) {
    std::vector<float> seen;
    // The start value is reported in the call even with a delay; the delay holds back the progress
    // after it.
    SimpleAnimation::AnimateLinear(1.0f, 0.5f, [&](float v) { seen.push_back(v); });
    Frames(2);  // the delay runs out in the second frame, which does not advance the tween
    EXPECT_EQ(seen, std::vector<float>{0.0f});
    Frame();
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.25f}));

    std::vector<float> uneven;
    SimpleAnimation::AnimateLinear(1.0f, 0.3f, [&](float v) { uneven.push_back(v); });
    Frames(3);  // 0.3 takes two frames; the 0.2 beyond it is not counted towards progress
    // After two frames 0.5 s have passed against a delay of 0.3 s. If the surplus of 0.2 s were
    // carried over, the third frame would report 0.45 instead of 0.25.
    EXPECT_EQ(uneven, (std::vector<float>{0.0f, 0.25f}));
}

// ---- 3. Take-over, pause and stopped time -----------------------------------------------

TEST_F(SimpleAnimationTest, TweenStartedInsideACallbackWaitsForTheNextStep) {
    std::vector<float> inner;
    // The outer tween lasts one frame and has no progress callback, so its completion starts the
    // inner tween while the runner is in the middle of a step.
    SimpleAnimation::AnimateLinear(0.25f, nullptr, [&] {
        SimpleAnimation::AnimateLinear(1.0f, [&](float v) { inner.push_back(v); });
    });
    Frame();
    // The inner tween has made its immediate report but was not advanced by the step that created
    // it.
    EXPECT_EQ(inner, std::vector<float>{0.0f});
    // The outer tween is done and the inner one is still pending. Pending tweens are not part of
    // this count until a later step takes them over.
    EXPECT_EQ(runner().numAnimations(), 0);
    Frame();
    EXPECT_EQ(inner, (std::vector<float>{0.0f, 0.25f}));
}

TEST_F(SimpleAnimationTest, StoppedGameTimeHoldsTweensAndTheirDelays) {
    std::vector<float> seen;
    SimpleAnimation::AnimateLinear(1.0f, 0.25f, [&](float v) { seen.push_back(v); });
    // A time scale of 0 makes frames pass with no game time, so neither the delay nor the progress
    // moves.
    Time::SetTimeScale(0.0f);
    Frames(3);
    // The tween was taken over although time stood still. This differs from a paused runner, which
    // leaves new tweens pending.
    EXPECT_EQ(runner().numAnimations(), 1);
    Time::SetTimeScale(1.0f);
    Frame();  // the delay is used up only now
    Frame();
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.25f}));
}

TEST_F(SimpleAnimationTest, UnfocusedApplicationAdvancesNothingAndLeavesNewTweensPending) {
    std::vector<float> seen;
    SimpleAnimation::AnimateLinear(1.0f, [&](float v) { seen.push_back(v); });
    Frame();
    // Losing focus pauses the runner itself. Frames still carry time, but the runner ignores them.
    engine.Focus(false);
    SimpleAnimation::AnimateLinear(1.0f, nullptr);
    Frames(3);
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.25f}));
    EXPECT_EQ(runner().numAnimations(), 1);  // the second is still pending
    engine.Focus(true);
    Frame();
    // Progress goes from 0.25 to 0.5, one frame's worth; the three frames spent unfocused are not
    // caught up.
    EXPECT_EQ(seen.back(), 0.5f);
    EXPECT_EQ(runner().numAnimations(), 2);
}

TEST_F(SimpleAnimationTest, LatestOfThePauseAndFocusReportsDecides) {
    // The handlers are called directly, so the exact order of the reports is in the test's hands.
    SimpleAnimation& r = runner();
    r.OnAppPause(true);
    // Each report overwrites the state instead of being combined with the other kind. Here the
    // pause report is still outstanding, yet gaining focus alone resumes the runner.
    r.OnAppFocus(true);
    EXPECT_FALSE(r.isPaused());
    r.OnAppFocus(false);
    r.OnAppPause(false);
    EXPECT_FALSE(r.isPaused());
    r.OnAppPause(false);
    // The same two reports as in the pair before, in the opposite order, give the opposite result.
    r.OnAppFocus(false);
    EXPECT_TRUE(r.isPaused());
}

// ---- 4. Cancelling ----------------------------------------------------------------------

TEST_F(SimpleAnimationTest, CancelByTagReachesOnlyRunningTweensWithThatTag) {
    // The counters include the report made inside the call, so a one-second tween that runs to its
    // end counts 5.
    int framesA = 0, framesB = 0, framesUntagged = 0, completed = 0;
    SimpleAnimation::AnimateLinear(1.0f, [&](float) { ++framesA; }, [&] { ++completed; }, "a");
    SimpleAnimation::AnimateLinear(1.0f, [&](float) { ++framesUntagged; }, [&] { ++completed; });
    SimpleAnimation::CancelAnimations("a");  // still pending: not reached
    SimpleAnimation::CancelAnimations("");   // the empty tag reaches nothing
    Frame();
    // Started after the frame, this tween is pending when the tag is cancelled again. It shares
    // the tag "a" with the running one and still survives.
    SimpleAnimation::AnimateLinear(1.0f, [&](float) { ++framesB; }, [&] { ++completed; }, "a");
    SimpleAnimation::CancelAnimations("a");  // reaches the first; the second is pending
    Frames(4);
    EXPECT_EQ(framesA, 2);  // the start and one step
    // One report at the start and four from the frames below, the last of which completes it.
    EXPECT_EQ(framesB, 5);
    EXPECT_EQ(framesUntagged, 5);
    // The second tagged tween and the untagged one complete. The cancelled one does not, as
    // cancelling skips the completion callback.
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(runner().numAnimations(), 0);
}

TEST_F(SimpleAnimationTest, CancelledTweenWithDelayLeftWaitsItOutWithoutCallbacks) {
    int frames = 0;
    // With 0.5 s of delay, the first frame leaves 0.25 s to wait, so the cancel arrives while the
    // tween is still held.
    auto handle = SimpleAnimation::AnimateLinear(1.0f, 0.5f, [&](float) { ++frames; });
    Frame();
    handle.Cancel();
    // The handle reports inactive straight away, although the record stays in the runner until its
    // delay has run out and one more step has removed it.
    EXPECT_FALSE(handle.isActive());
    Frame();
    EXPECT_EQ(runner().numAnimations(), 1);  // its delay ran out in this frame
    Frame();
    EXPECT_EQ(runner().numAnimations(), 0);
    // The single report is the one made inside the call; neither the end of the delay nor the
    // removal adds another.
    EXPECT_EQ(frames, 1);
}

TEST_F(SimpleAnimationTest, CancellingInsideTheLastFrameStillCompletes) {
    // Declared ahead of the call because the callback captures it by reference. The first report,
    // at 0, runs before the handle has been assigned, so the callback acts on the value 1.0 alone.
    SimpleAnimation::AnimationHandle handle;
    int completed = 0;
    handle = SimpleAnimation::AnimateLinear(
        0.5f, [&](float v) { if (v == 1.0f) handle.Cancel(); }, [&] { ++completed; });
    Frames(2);
    // The second frame reports 1.0 and is cancelled from within that report. The tween has already
    // reached its end by then, so completion still runs.
    EXPECT_EQ(completed, 1);
}

// ---- 5. Pool and handles ----------------------------------------------------------------

TEST_F(SimpleAnimationTest, StaleHandleCannotReachTheTweenThatReusedItsRecord) {
    auto first = SimpleAnimation::AnimateLinear(0.25f, nullptr);
    // Kept for its address, to prove below that the second tween occupies the same record. It is
    // not read through after the tween ends.
    SimpleAnimation::Animation* record = first.Get();
    ASSERT_NE(record, nullptr);
    Frame();
    // The record still exists in the pool, but the handle no longer counts as referring to it once
    // its tween has finished.
    EXPECT_FALSE(first.IsValid());
    EXPECT_FALSE(first.isActive());

    int completed = 0;
    auto second = SimpleAnimation::AnimateLinear(0.5f, nullptr, [&] { ++completed; });
    // Without this the rest of the test would prove nothing: a stale handle is a danger when its
    // old record is in use again.
    ASSERT_EQ(second.Get(), record) << "the pool hands out the record just returned";
    Frame();
    // Both handles lead to the same record, so a handle has to tell one use of the record from the
    // next, not just hold its address.
    first.Cancel();  // must not reach the second tween
    EXPECT_TRUE(second.isActive());
    Frame();
    EXPECT_EQ(completed, 1);
}

TEST_F(SimpleAnimationTest, PoolIsMadeUpFrontGrowsWhenFullAndIsReused) {
    // MAX_ANIMATIONS is the size the pool is built with, not a limit on how many tweens may exist.
    EXPECT_EQ(runner().poolSize(), SimpleAnimation::MAX_ANIMATIONS);
    std::vector<SimpleAnimation::AnimationHandle> handles;
    // No frame runs in between, so all 300 tweens are pending together and need a record each.
    for (int i = 0; i < 300; ++i) handles.push_back(SimpleAnimation::AnimateLinear(0.25f, nullptr));
    EXPECT_EQ(runner().poolSize(), 300);
    Frame();
    EXPECT_EQ(runner().numAnimations(), 0);
    // The second batch fits into the returned records, which is why the pool stays at 300.
    for (int i = 0; i < 300; ++i) SimpleAnimation::AnimateLinear(0.25f, nullptr);
    EXPECT_EQ(runner().poolSize(), 300);
    // Every record is in use again by now, yet none of the old handles may take the new tweens for
    // its own.
    for (const auto& h : handles) EXPECT_FALSE(h.IsValid());
}

TEST_F(SimpleAnimationTest, HandleOutlivingItsRunnerReachesNothing) {
    auto handle = SimpleAnimation::AnimateLinear(1.0f, nullptr);
    // The immediate form removes the runner before the next line, while the tween is still pending
    // and the handle still refers to its record.
    engine::DestroyImmediate(runner().sceneObject());
    EXPECT_FALSE(handle.IsValid());
    handle.Cancel();
    // The next use makes a fresh runner.
    int completed = 0;
    SimpleAnimation::AnimateLinear(0.25f, nullptr, [&] { ++completed; });
    // One frame is enough for a tween of 0.25 s; the extra one would expose a second completion.
    Frames(2);
    EXPECT_EQ(completed, 1);
}

// ---- 6. Faults and zero durations -------------------------------------------------------

TEST_F(SimpleAnimationTest, ThrowingCallbackIsLoggedAndNeitherStallsItsTweenNorTheOthers) {
    // The thrower skips the value 0, because that report is made inside the AnimateLinear call. It
    // then throws at 0.5 and at 1.0.
    int completedThrower = 0, otherFrames = 0;
    SimpleAnimation::AnimateLinear(
        0.5f, [](float v) { if (v > 0.0f) throw std::runtime_error("bad frame"); },
        [&] { ++completedThrower; });
    SimpleAnimation::AnimateLinear(0.5f, [&](float) { ++otherFrames; });
    Frames(3);
    // The last report, at 1.0, throws, and completion runs all the same.
    EXPECT_EQ(completedThrower, 1);
    // Reports at 0, 0.5 and 1.0: the tween behind the thrower in the same step misses none.
    EXPECT_EQ(otherFrames, 3);
    EXPECT_EQ(log.Count(LogType::Exception, "bad frame"), 2);
    EXPECT_EQ(runner().numAnimations(), 0);
}

TEST_F(SimpleAnimationTest, ZeroDurationCompletesAtTheFirstStepInWhichTimeMoves) {
    std::vector<float> seen;
    int completed = 0;
    SimpleAnimation::AnimateLinear(0.0f, [&](float v) { seen.push_back(v); }, [&] { ++completed; });
    Time::SetTimeScale(0.0f);
    Frame();
    // With no duration and no elapsed time, progress would be zero divided by zero. The tween has
    // to wait instead of completing or reporting such a value.
    EXPECT_EQ(completed, 0);
    Time::SetTimeScale(1.0f);
    Frame();
    EXPECT_EQ(completed, 1);
    // Any elapsed time against a duration of zero counts as finished, and the value reported is
    // exactly 1.0 instead of an infinity.
    EXPECT_EQ(seen.back(), 1.0f);
    // NaN is the one float value that differs from itself, so this comparison finds it.
    for (float v : seen) EXPECT_FALSE(v != v) << "no NaN progress";
}

// ---- 7. Ready-made tweens ---------------------------------------------------------------

// Every ready-made tween at a linear progress of 0.5: two quarter-second frames of 1 s.
struct MidwayCase {
    const char* name;
    // Starts the tween on the moved object. Variants that take a fixed point ignore the second
    // argument.
    std::function<void(engine::Transform* moved, engine::Transform* target)> start;
    Vector3 position;  // world position at progress 0.5
    float yawDegrees;  // world yaw at progress 0.5
};

TEST_F(SimpleAnimationTest, ReadyMadeTweensReachTheirMidwayPose) {
    // Half of this turn gives the yaw of 45 expected below. The lambdas capture it by reference,
    // which is fine as it lives until the test ends.
    const Quaternion quarterTurn = Quaternion::Euler(0, 90, 0);
    // Moved objects start at the origin. Halfway to the fixed point at x = 2 is 1; variants that
    // follow the target expect 2, half of its later x of 4. An arc's height is added in full at
    // progress 0.5: 1.5 where the call gives none, and 2 where it passes 2.0f.
    const std::vector<MidwayCase> cases = {
        {"position to point", [](auto* m, auto*) { SimpleAnimation::AnimatePosition(1, m, Vector3(2, 0, 0)); },
         {1, 0, 0}, 0},
        {"position to object", [](auto* m, auto* t) { SimpleAnimation::AnimatePosition(1, m, t); }, {2, 0, 0}, 0},
        {"rotation to fixed", [&](auto* m, auto*) { SimpleAnimation::AnimateRotation(1, m, quarterTurn); },
         {0, 0, 0}, 45},
        {"position and rotation",
         [&](auto* m, auto*) { SimpleAnimation::AnimatePositionRotation(1, m, Vector3(2, 0, 0), quarterTurn); },
         {1, 0, 0}, 45},
        {"arc to point", [](auto* m, auto*) { SimpleAnimation::AnimatePositionHeightCurve(1, m, Vector3(2, 0, 0)); },
         {1, 1.5f, 0}, 0},
        {"arc to object", [](auto* m, auto* t) { SimpleAnimation::AnimatePositionHeightCurve(1, m, t, 2.0f); },
         {2, 2, 0}, 0},
        {"arc and rotation",
         [&](auto* m, auto* t) { SimpleAnimation::AnimatePositionRotationHeightCurve(1, m, t, quarterTurn); },
         {2, 1.5f, 0}, 45},
    };
    for (const MidwayCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* moved = engine::SceneObject::Create("moved")->transform();
        auto* target = engine::SceneObject::Create("target")->transform();
        target->SetPosition(Vector3(2, 0, 0));
        // The tween starts while the target is at x = 2. One that copied the position here would
        // reach 1 midway, not 2.
        c.start(moved, target);
        // The target moves on: tweens that follow an object read it every frame.
        target->SetPosition(Vector3(4, 0, 0));
        Frames(2);
        EXPECT_NEAR(moved->position().x, c.position.x, 1e-4f);
        EXPECT_NEAR(moved->position().y, c.position.y, 1e-4f);
        EXPECT_NEAR(moved->position().z, c.position.z, 1e-4f);
        // The yaw passes through a quaternion and back to degrees, so it gets a wider tolerance
        // than the positions.
        EXPECT_NEAR(moved->eulerAngles().y, c.yawDegrees, 1e-2f);
        // Runs the tween to its end, so the next case starts with an empty runner.
        Frames(2);
        EXPECT_EQ(runner().numAnimations(), 0);
    }
}

TEST_F(SimpleAnimationTest, LocalArcRisesInTheParentsSpace) {
    auto* parent = engine::SceneObject::Create("parent")->transform();
    parent->SetPosition(Vector3(10, 0, 0));
    auto* moved = engine::SceneObject::Create("moved", parent)->transform();
    // The destination is in the parent's space: halfway is local x = 1, and the arc adds its full
    // height of 1 to local y.
    SimpleAnimation::AnimateLocalPositionHeightCurve(1, moved, Vector3(2, 0, 0), 1.0f);
    Frames(2);
    EXPECT_NEAR(moved->localPosition().x, 1.0f, 1e-4f);
    EXPECT_NEAR(moved->localPosition().y, 1.0f, 1e-4f);
    // The parent's 10 plus the local 1. A destination taken as a world position would end up
    // elsewhere.
    EXPECT_NEAR(moved->position().x, 11.0f, 1e-4f);
}

TEST_F(SimpleAnimationTest, ScaleTweensApplyTheirStartInTheCall) {
    auto* grows = engine::SceneObject::Create("grows")->transform();
    auto* shrinks = engine::SceneObject::Create("shrinks")->transform();
    // A scale of 3 that reads 0 right after the call shows the start was applied at once. The old
    // scale is then discarded, as this tween ends at 1 and not at 3.
    grows->SetLocalScale(Vector3(3, 3, 3));
    shrinks->SetLocalScale(Vector3(2, 4, 2));
    SimpleAnimation::AnimateLocalScaleTo1(1, grows);
    SimpleAnimation::AnimateLocalScaleTo0(1, shrinks);
    EXPECT_EQ(grows->localScale(), Vector3(0, 0, 0));
    EXPECT_EQ(shrinks->localScale(), Vector3(2, 4, 2));
    Frames(2);
    EXPECT_EQ(grows->localScale(), Vector3(0.5f, 0.5f, 0.5f));
    // The shrinking tween multiplies the scale it found by the remaining half, so the uneven
    // proportions 2, 4, 2 are kept on the way down.
    EXPECT_EQ(shrinks->localScale(), Vector3(1, 2, 1));
    Frames(2);
    EXPECT_EQ(grows->localScale(), Vector3(1, 1, 1));
    EXPECT_EQ(shrinks->localScale(), Vector3(0, 0, 0));
}

TEST_F(SimpleAnimationTest, TweenOfADestroyedObjectSkipsItsFramesAndStillCompletes) {
    auto* moved = engine::SceneObject::Create("moved")->transform();
    auto* target = engine::SceneObject::Create("target")->transform();
    int completed = 0;
    SimpleAnimation::AnimatePosition(0.5f, moved, target, [&] { ++completed; });
    SimpleAnimation::AnimatePositionHeightCurve(0.5f, moved, Vector3(1, 0, 0), 1.5f, [&] { ++completed; });
    // The target goes before the first frame and the moved object before the second. One tween
    // thus loses what it follows and then both lose what they move, and each frame has to check
    // its objects again.
    engine::DestroyImmediate(target->sceneObject());
    Frame();
    engine::DestroyImmediate(moved->sceneObject());
    Frame();
    EXPECT_EQ(completed, 2);
    // The frames are skipped by checking. An exception caught and logged by the runner would give
    // the same completions but fail here.
    EXPECT_TRUE(log.Messages(LogType::Exception).empty());
}

}  // namespace
}  // namespace Tavik::Core
