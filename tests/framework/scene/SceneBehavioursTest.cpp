// The small scene behaviours: random item, animation-event callbacks, billboard, hover, bob,
// arrow tilt, transform reset, the scene switcher and the velocity tracker.
//
// Sections:
//   1. Fixture
//   2. Per-object behaviours
//   3. SimpleTransformReset
//   4. SimpleSceneManager
//   5. VelocityTracker

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Time.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Random.h"
#include "engine/render/Camera.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "framework/ui/UIBaseScreen.h"
#include "framework/scene/SceneBehaviours.h"
#include "framework/scene/SimpleSceneManager.h"
#include "framework/scene/SimpleTransformReset.h"
#include "framework/scene/VelocityTracker.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;

// ---- 1. Fixture -------------------------------------------------------------------------

class SceneBehavioursTest : public engine::testing::LoggedEngineFixture {
protected:
    // An eighth of a second is exact in binary, so summed frames hit the tests' marks without
    // rounding: two frames are 0.25 s, eight are exactly one second.
    static constexpr float kFrame = 0.125f;
    void Frames(int n) { engine.RunFrames(n, kFrame); }

    // Compares axis by axis, so a failure names the axis that is off. The tolerance is absolute
    // and wide enough for expected values rounded to three decimals, such as 0.866 for 0.866025.
    static void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-3f) {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }

};

// ---- 2. Per-object behaviours -----------------------------------------------------------

TEST_F(SceneBehavioursTest, ActivateRandomItemShowsExactlyOneItemOnEveryEnable) {
    // A fixed seed makes the picks the same on each run. The check itself holds for whichever item
    // is picked.
    engine::Random::InitState(7);
    SceneObject* holder = SceneObject::Create("Holder");
    // The holder stays inactive until its items are filled in. Enabling it with an empty list
    // would log the warning that must be counted exactly once at the end, for the empty object.
    holder->SetActive(false);
    auto* random = holder->AddComponent<ActivateRandomItem>();
    std::vector<SceneObject*> items;
    for (int i = 0; i < 4; ++i) {
        items.push_back(SceneObject::Create("Item" + std::to_string(i)));
        random->items.emplace_back(items.back());
    }
    // The items start out active, so the first round has to turn three of them off. Later rounds
    // also have to turn off the previous pick whenever a different item is chosen.
    for (int round = 0; round < 5; ++round) {
        holder->SetActive(true);
        int active = 0;
        for (SceneObject* item : items) active += item->activeSelf() ? 1 : 0;
        EXPECT_EQ(active, 1);
        holder->SetActive(false);
    }

    SceneObject::Create("Empty")->AddComponent<ActivateRandomItem>();  // a scene fault, not a crash
    EXPECT_EQ(log.Count(engine::LogType::Warning, "ActivateRandomItem"), 1);
}

// The events sit on frame boundaries: two frames reach 0.25 s (disable), four reach 0.5 s (enable)
// and six reach 0.75 s (destroy). They play on one object but must act on another, the reference
// object.
TEST_F(SceneBehavioursTest, AnimCallbacksActOnTheirObjectFromClipEvents) {
    auto controller = std::make_unique<engine::AnimatorController>();
    engine::AnimationClip& clip = controller->AddClip("Vanish", 1.0f);
    clip.AddEvent(0.25f, "DisableObject");
    clip.AddEvent(0.5f, "EnableObject");
    clip.AddEvent(0.75f, "DestroyObject");
    controller->AddState("Vanish", "Vanish");

    SceneObject* object = SceneObject::Create("Effect");
    auto* animator = object->AddComponent<engine::Animator>();
    animator->runtimeAnimatorController = controller.get();
    SceneObject* target = SceneObject::Create("Target");
    // Adding the callbacks to an inactive object and then activating it lets the default reference
    // be filled in on activation, before the test replaces it with the target.
    object->SetActive(false);
    auto* callbacks = object->AddComponent<AnimCallbacks>();
    object->SetActive(true);
    EXPECT_EQ(callbacks->referenceObject.Get(), object);  // unset: the own object
    callbacks->referenceObject = target;

    animator->Play("Vanish", -1, 0.0f);
    Frames(2);
    EXPECT_FALSE(target->activeSelf());
    Frames(2);
    EXPECT_TRUE(target->activeSelf());
    // The reference turns empty once the object is destroyed, so it can still be tested
    // afterwards. The raw pointer would dangle by then.
    engine::Ref<SceneObject> targetRef(target);
    Frames(2);
    EXPECT_FALSE(targetRef);  // destroyed at the end of the event's frame
}

// The sign stands well off the camera's axis, which tells two kinds of billboard apart. The line
// from camera to sign runs along (-8, -5, -3), while the view direction is about (0.61, -0.5,
// 0.61), and the sign must take the latter.
TEST_F(SceneBehavioursTest, BillboardLooksAlongTheCamerasViewDirection) {
    SceneObject* cameraObject = SceneObject::Create("Camera");
    cameraObject->tag = "MainCamera";
    cameraObject->AddComponent<engine::Camera>();
    cameraObject->transform()->SetPositionAndRotation({5, 5, 5}, Quaternion::Euler(30, 45, 0));
    SceneObject* sign = SceneObject::Create("Sign");
    sign->transform()->SetPosition({-3, 0, 2});
    sign->AddComponent<Billboard>();
    Frames(1);
    ExpectNear(sign->transform()->forward(), cameraObject->transform()->forward());
}

TEST_F(SceneBehavioursTest, HoverAboveKeepsItsOffsetAndOnlyOptionallyItsOrientation) {
    SceneObject* target = SceneObject::Create("Target");
    for (bool keep : {true, false}) {
        // The previous pass left the target at (4, 0, -1). Without this step the second follower
        // would start with an offset of (-3, 2, 1) instead of (1, 2, 0).
        target->transform()->SetPosition({0, 0, 0});
        SceneObject* follower = SceneObject::Create("Follower");
        follower->transform()->SetPositionAndRotation({1, 2, 0}, Quaternion::Euler(0, 30, 0));
        auto* hover = follower->AddComponent<HoverAbove>();
        hover->hoverTransform = target->transform();
        hover->keepOrientation = keep;
        // This frame runs with both objects at their starting poses, before anything moves, so the
        // offset (1, 2, 0) and the 30 degree turn are what the follower has to keep.
        Frames(1);
        target->transform()->SetPosition({4, 0, -1});
        follower->transform()->SetRotation(Quaternion::Euler(0, 90, 0));  // turned by something else
        Frames(1);
        // The target's new position plus the offset: (4, 0, -1) + (1, 2, 0). This holds in both
        // passes; only the expected rotation depends on the flag.
        ExpectNear(follower->transform()->position(), {5, 2, -1});
        const Quaternion expected = keep ? Quaternion::Euler(0, 30, 0) : Quaternion::Euler(0, 90, 0);
        EXPECT_LT(Quaternion::Angle(follower->transform()->rotation(), expected), 0.01f) << keep;
        engine::Destroy(follower);
        Frames(1);
    }
}

TEST_F(SceneBehavioursTest, BobObjRunsOneFullSinePeriodEveryTwoSecondsAroundItsStartHeight) {
    SceneObject* bob = SceneObject::Create("Bob");
    bob->transform()->SetPosition({3, 2, 1});
    bob->AddComponent<BobObj>();
    struct Sample {
        int frames;  // frames of 0.125 s since the previous sample
        float height;
    };
    // The first frame starts the bob and already moves it by one frame.
    for (Sample s : {Sample{4, 2.0f + 1.0f}, Sample{8, 2.0f - 1.0f}, Sample{4, 2.0f}, Sample{4, 3.0f}}) {
        Frames(s.frames);
        EXPECT_NEAR(bob->transform()->position().y, s.height, 1e-3f);
    }
    EXPECT_FLOAT_EQ(bob->transform()->position().x, 3.0f);
}

TEST_F(SceneBehavioursTest, ArrowTurnsAboutZByTheObservedTilt) {
    SceneObject* observed = SceneObject::Create("Observed");
    observed->transform()->SetRotation(Quaternion::Euler(60, 0, 0));
    SceneObject* arrow = SceneObject::Create("Arrow");
    auto* look = arrow->AddComponent<BTCarrowLookDown>();
    look->x = observed->transform();
    Frames(1);
    ExpectNear(look->y, {0, 0.5f, 0.866f});
    // Turning the up axis by 60 degrees about x gives (0, cos 60, sin 60), or (0, 0.5, 0.866). The
    // expected angle is -100 times that last part, in degrees, so the arrow does not simply copy
    // the 60 degree tilt.
    EXPECT_LT(Quaternion::Angle(arrow->transform()->localRotation(), Quaternion::Euler(0, 0, -86.6025f)), 0.01f);
}

// ---- 3. SimpleTransformReset ------------------------------------------------------------

TEST_F(SceneBehavioursTest, AnimatedResetGoesBackUnderTheSavedParentAndGlidesHomeInOneSecond) {
    // Home stands away from the origin so that local and world positions differ. A reset that
    // mixed them up would end at the wrong place.
    SceneObject* home = SceneObject::Create("Home");
    home->transform()->SetPosition({10, 0, 0});
    SceneObject* away = SceneObject::Create("Away");
    away->transform()->SetPosition({-5, 0, 0});
    SceneObject* block = SceneObject::Create("Block", home->transform());
    block->transform()->SetLocalPosition({1, 0, 0});
    auto* reset = block->AddComponent<SimpleTransformReset>();
    Frames(1);  // start: saved

    block->transform()->SetParent(away->transform(), true);
    block->transform()->SetPosition({0, 3, 0});
    bool arrived = false;
    reset->ResetTransformAnimated([&] { arrived = true; });
    // The parent changes at once, before any frame runs, and only the glide takes time. Under home
    // at x = 10, the kept world position (0, 3, 0) becomes local (-10, 3, 0), where the glide
    // begins.
    EXPECT_EQ(block->transform()->parent(), home->transform());
    ExpectNear(block->transform()->position(), {0, 3, 0});  // the world pose was kept
    Frames(4);
    EXPECT_FALSE(arrived);
    // Half a second in, the glide is under way. A straight path from height 3 down to 0 could
    // never rise above 3, so a greater height proves the arc.
    EXPECT_GT(block->transform()->localPosition().y, 3.0f);  // on the arc
    // Ten frames in all make 1.25 s, safely past the one-second glide, so both the callback and
    // the final pose can be checked.
    Frames(6);
    EXPECT_TRUE(arrived);
    ExpectNear(block->transform()->localPosition(), {1, 0, 0});
}

TEST_F(SceneBehavioursTest, ResetAllRestoresEveryInstanceAndAnUnsavedOneIsLeftAlone) {
    // The list is static and outlives a single test. Clearing it makes the final size depend on
    // these two objects alone.
    SimpleTransformReset::objects.clear();
    SceneObject* a = SceneObject::Create("A");
    a->AddComponent<SimpleTransformReset>();
    SceneObject* b = SceneObject::Create("B");
    // Automatic saving has to be switched off before the component becomes active, hence the
    // inactive object.
    b->SetActive(false);
    b->AddComponent<SimpleTransformReset>()->autoSave = false;
    b->SetActive(true);
    Frames(1);
    a->transform()->SetPosition({1, 1, 1});
    b->transform()->SetPosition({2, 2, 2});
    SimpleTransformReset::ResetAllTransforms();
    ExpectNear(a->transform()->position(), {0, 0, 0});
    ExpectNear(b->transform()->position(), {2, 2, 2});
    EXPECT_EQ(log.Count(engine::LogType::Warning, "nothing saved"), 1);

    engine::Destroy(a);
    Frames(1);
    // The destroyed instance has left the list, so a later reset of all cannot reach it. The one
    // that remains is the unsaved instance, which is listed even though it has nothing to restore.
    EXPECT_EQ(SimpleTransformReset::objects.size(), 1u);
}

// ---- 4. SimpleSceneManager --------------------------------------------------------------

class SceneManagerTest : public SceneBehavioursTest {
protected:
    // Builds two scenes, shop at index 0 and map at index 1, each with a root and a screen. No
    // frame is run here or in the tests below, so whatever they check has to happen inside the
    // SetScene call itself.
    SceneManagerTest() {
        // The screens' state machine exists before the screens bind to it.
        controller->AddClip("Clip", 0.5f);
        controller->AddState("Idle", "Clip");
        controller->AddState("Show", "Clip");
        controller->AddState("Hide", "Clip");
        manager = SceneObject::Create("Manager")->AddComponent<SimpleSceneManager>();
        manager->useInitialScene = false;
        manager->onLoadScene.Add([this](std::string id) { loaded.push_back(id); });
        for (const char* id : {"shop", "map"}) {
            SimpleSceneManager::Scene s;
            s.id = id;
            SceneObject* root = SceneObject::Create(std::string(id) + " root");
            s.scene = root;
            SceneObject* screenObject = SceneObject::Create(std::string(id) + " screen");
            // The screen is activated only after its panel and animator are in place, so that it
            // finds both when it binds.
            screenObject->SetActive(false);
            auto* screen = screenObject->AddComponent<UIBaseScreen>();
            screen->panel = SceneObject::Create("panel", screenObject->transform());
            screenObject->AddComponent<engine::Animator>()->runtimeAnimatorController = controller.get();
            screenObject->SetActive(true);
            s.uiScreen = screen;
            manager->scenes.push_back(s);
        }
    }
    SceneObject* Root(int i) { return manager->scenes[static_cast<std::size_t>(i)].scene.Get(); }
    UIBaseScreen* Screen(int i) { return manager->scenes[static_cast<std::size_t>(i)].uiScreen.Get(); }

    // The animators receive a plain pointer to this controller, so the fixture owns it and keeps
    // it for the whole test.
    std::unique_ptr<engine::AnimatorController> controller = std::make_unique<engine::AnimatorController>();
    SimpleSceneManager* manager = nullptr;
    std::vector<std::string> loaded;
};

TEST_F(SceneManagerTest, SwitchingShowsOnlyTheTargetAndMovesTheScreensAtOnce) {
    manager->SetScene("shop");
    EXPECT_TRUE(Root(0)->activeSelf());
    // Both roots were created active, so even the first switch has to turn the other scene off.
    EXPECT_FALSE(Root(1)->activeSelf());
    EXPECT_TRUE(Screen(0)->isVisible());

    bool called = false;
    manager->SetScene("map", [&] { called = true; });  // no cameras: no glide
    EXPECT_FALSE(Root(0)->activeSelf());
    EXPECT_TRUE(Root(1)->activeSelf());
    EXPECT_FALSE(Screen(0)->isVisible());  // the quick hide
    EXPECT_TRUE(Screen(1)->isVisible());
    EXPECT_TRUE(called);
    // The result points into the scenes vector itself. Adding scenes after a load may move the
    // elements and leave such a pointer dangling.
    EXPECT_EQ(manager->lastLoaded(), &manager->scenes[1]);
    EXPECT_EQ(loaded, (std::vector<std::string>{"shop", "map"}));
}

// The hide has to come before the show: in the opposite order the screen would end up hidden. The
// load event is raised again although the scene has not changed.
TEST_F(SceneManagerTest, SwitchingToTheLoadedSceneHidesAndShowsItsScreenAgain) {
    manager->SetScene("map");
    manager->SetScene("map");
    EXPECT_TRUE(Root(1)->activeSelf());
    EXPECT_TRUE(Screen(1)->isVisible());
    EXPECT_EQ(loaded, (std::vector<std::string>{"map", "map"}));
}

// The id has to be looked up before anything is hidden; otherwise a wrong one would leave no scene
// showing. No load event is raised, and the logged error names the id.
TEST_F(SceneManagerTest, AnUnknownIdIsRefusedAndChangesNothing) {
    manager->SetScene("shop");
    manager->SetScene("nowhere");
    EXPECT_TRUE(Root(0)->activeSelf());
    EXPECT_TRUE(Screen(0)->isVisible());
    EXPECT_EQ(loaded, std::vector<std::string>{"shop"});
    EXPECT_EQ(log.Count(engine::LogType::Error, "nowhere"), 1);
}

// ---- 5. VelocityTracker -----------------------------------------------------------------

TEST_F(SceneBehavioursTest, VelocityTrackerOnAStillTransformReportsTheForwardStepOnlyFirst) {
    SceneObject* still = SceneObject::Create("Still");
    still->transform()->SetRotation(Quaternion::Euler(0, 90, 0));  // forward is +x
    VelocityTracker tracker(still->transform());
    // Running a few frames first gives the smoothed frame time a positive value, which the
    // expected velocities are divided by.
    Frames(3);
    const float dt = engine::Time::smoothDeltaTime();
    ASSERT_GT(dt, 0.0f);
    tracker.Update();
    // With no earlier position to compare, the first update counts as one unit moved along
    // forward. At a smoothed frame time of 0.125 s that would read as 8 units per second along x.
    ExpectNear(tracker.velocityDt, Vector3(1, 0, 0) / dt);
    EXPECT_GT(tracker.smoothedVelocityDt().x, 0.0f);
    Frames(1);
    tracker.Update();
    ExpectNear(tracker.velocityDt, Vector3());
    EXPECT_NEAR(tracker.angleDt.x, 0.0f, 1e-5f);
    EXPECT_NEAR(tracker.angleDt.y, 0.0f, 1e-5f);

    still->transform()->SetRotation(Quaternion::Euler(0, 100, 0));  // a turn about up
    Frames(1);
    tracker.Update();
    // Ten degrees are about 0.1745 radians, so a frame time of 0.125 s would give about 1.4
    // radians per second. The frame time is read afresh because smoothing may have changed it
    // since the first update, and the absolute value leaves the turning direction unchecked.
    EXPECT_NEAR(std::fabs(tracker.angleDt.y), (10.0f * 3.14159265f / 180.0f) / engine::Time::smoothDeltaTime(), 1e-2f);

    tracker.ResetVelocity();
    ExpectNear(tracker.smoothedVelocityDt(), Vector3());
}

}  // namespace
