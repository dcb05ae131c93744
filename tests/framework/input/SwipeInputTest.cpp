// DeltaSwipeManager, SimpleSwipeManager and SimpleRaycastDragger driven through the engine's
// scripted input on a 1000 x 1000 pixel screen, with an event system so that presses on a
// button are seen as presses on the interface.

#include <gtest/gtest.h>

#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UISelectable.h"
#include "framework/input/SimpleRaycastDragger.h"
#include "framework/input/SwipeManagers.h"
#include "tests/engine/ui/UIFixture.h"

namespace {

using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

// Plays scripted presses and moves through the engine and checks which swipe and drag events come
// out. A test attaches a manager with Watch, queues input, and calls Run to play the queue; every
// watched manager writes into the one reports list, so a test that watches several sees their
// reports mixed. The screen is 1000 pixels each way, so a movement of 50 pixels is 0.05 of it. The
// button in the corner exists only to catch presses that must not count as swipes.
class SwipeInputTest : public engine::testing::UIFixture {
protected:
    SwipeInputTest() {
        engine::Screen::SetResolution(1000, 1000);
        canvas->Refresh();
        SceneObject::Create("Event System")->AddComponent<engine::EventSystem>();
        // A button in the lower left corner.
        Image("Button", {0, 0, 100, 100})->sceneObject()->AddComponent<engine::UIButton>();
    }

    template <class T>
    T* Watch(Swipe type = Swipe::HORIZONTAL) {
        T* swipe = SceneObject::Create("Swipe")->AddComponent<T>();
        swipe->swipeType = type;
        swipe->onSwipe.Add([this](float v) { reports.push_back(v); });
        return swipe;
    }
    void Run() {
        // The queue is played until it is empty, with a limit so that input which never goes idle
        // cannot hang the test.
        engine.RunUntil([this] { return input.IsIdle(); }, 100, 1.0f / 60);
    }

    std::vector<float> reports;
};

TEST_F(SwipeInputTest, DeltaSwipeReportsTheMovementOverTheThresholdAndEndsPastIt) {
    struct Case {
        Vector2 to;
        Swipe axis;
        float last;
        bool ended;
    };
    // The reported value is the fraction of the screen covered divided by a threshold of 0.05: 25
    // pixels give 0.025 / 0.05 = 0.5. At 60 pixels the quotient 1.2 is held at 1, and the swipe
    // ends there without waiting for the release.
    const Case cases[] = {
        {{525, 500}, Swipe::HORIZONTAL, 0.5f, false},
        {{560, 500}, Swipe::HORIZONTAL, 1.0f, true},
        {{480, 500}, Swipe::HORIZONTAL, -0.4f, false},
        {{500, 440}, Swipe::VERTICAL, -1.0f, true},
        {{560, 510}, Swipe::VERTICAL, 0.2f, false},  // only the measured axis counts
    };
    for (const Case& c : cases) {
        reports.clear();
        DeltaSwipeManager* swipe = Watch<DeltaSwipeManager>(c.axis);
        input.Press({500, 500}).MoveTo(c.to);
        Run();
        ASSERT_FALSE(reports.empty());
        EXPECT_NEAR(reports.back(), c.last, 1e-5f) << c.to.x << "," << c.to.y;
        EXPECT_EQ(swipe->isSwiping(), !c.ended);
        const std::size_t count = reports.size();
        // One more pixel of movement while still pressed gives a swipe that had not really ended
        // the chance to report again.
        input.MoveTo({c.to.x + 1, c.to.y}).Release().Hold(1);
        Run();
        if (c.ended) {
            EXPECT_EQ(reports.size(), count);  // nothing after the swipe ended
        }
        EXPECT_FALSE(swipe->isSwiping());
        // The object stays in the scene and shares the reports list, so left enabled it would also
        // answer the next case's input.
        swipe->SetEnabled(false);
    }
}

TEST_F(SwipeInputTest, DeltaSwipeReleaseReportsNothing) {
    DeltaSwipeManager* swipe = Watch<DeltaSwipeManager>();
    // Ten pixels stay under the threshold, so the swipe is still open when the release comes.
    input.Press({500, 500}).MoveTo({510, 500});
    Run();
    const std::size_t count = reports.size();
    input.Release();
    Run();
    EXPECT_EQ(reports.size(), count);
    EXPECT_FALSE(swipe->isSwiping());
}

TEST_F(SwipeInputTest, SimpleSwipeReportsOnceWithTheFractionCovered) {
    Watch<SimpleSwipeManager>();
    input.Press({500, 500}).MoveTo({540, 500});
    Run();
    EXPECT_TRUE(reports.empty());  // 0.04 of the screen: under the threshold
    // 51 pixels are the first to pass 0.05, and the raw fraction is reported, not a quotient as in
    // the delta manager. The jump to 700 must add nothing, since one press yields one report.
    input.MoveTo({551, 500}).MoveTo({700, 500}).Release();
    Run();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NEAR(reports[0], 0.051f, 1e-5f);

    reports.clear();
    // A new press measures from its own start, and 30 pixels fall short of the threshold.
    input.Press({500, 500}).MoveTo({530, 500}).Release().Hold(1);
    Run();
    EXPECT_TRUE(reports.empty());
}

TEST_F(SwipeInputTest, PressesThatBeginOnAButtonAreIgnoredByAll) {
    Watch<DeltaSwipeManager>();
    Watch<SimpleSwipeManager>();
    auto* dragger = SceneObject::Create("Dragger")->AddComponent<SimpleRaycastDragger>();
    int begins = 0;
    dragger->onDragBegin.Add([&] { ++begins; });
    // The press lands inside the button, then moves far off it and well past both thresholds.
    // Where the press began decides, not where the pointer is later.
    input.Press({50, 50}).MoveTo({400, 50}).MoveTo({800, 50}).Release();
    Run();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(begins, 0);
}

TEST_F(SwipeInputTest, DraggerReportsOnlyFramesWhoseRayHitsAndFinishesOnRelease) {
    SceneObject* cameraObject = SceneObject::Create("Camera");
    cameraObject->tag = "MainCamera";
    cameraObject->AddComponent<engine::Camera>();
    // Looking straight down from above the origin, the ray through the screen centre hits the
    // floor's top at (0, 0.5, 0), while the corner pixel's ray passes beside it.
    cameraObject->transform()->SetPositionAndRotation({0, 10, 0}, engine::Quaternion::Euler(90, 0, 0));
    SceneObject* floor = SceneObject::Create("Floor");
    floor->AddComponent<engine::BoxCollider>()->SetSize({4, 1, 4});  // top at y = 0.5

    auto* dragger = SceneObject::Create("Dragger")->AddComponent<SimpleRaycastDragger>();
    dragger->moveThisTransform = true;
    dragger->positionOffset = {0, 1, 0};
    std::vector<std::string> journal;
    std::vector<Vector3> points;
    dragger->onDragBegin.Add([&] { journal.push_back("begin"); });
    dragger->onDragFinish.Add([&] { journal.push_back("finish"); });
    dragger->onDrag.Add([&](Vector3 p) {
        journal.push_back("drag");
        points.push_back(p);
    });

    // A drag begins with the press itself, hit or no hit; only the drag event needs a point.
    input.Press({999, 999});  // the ray misses the small floor
    Run();
    EXPECT_EQ(journal, std::vector<std::string>{"begin"});
    EXPECT_TRUE(dragger->isDragging());

    input.MoveTo({500, 500});
    Run();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0].x, 0.0f, 1e-3f);
    EXPECT_NEAR(points[0].y, 0.5f, 1e-3f);
    EXPECT_NEAR(points[0].z, 0.0f, 1e-3f);
    // The offset moves the object, 0.5 + 1 = 1.5, while the reported point stays the bare hit.
    EXPECT_NEAR(dragger->transform()->position().y, 1.5f, 1e-3f);

    input.Release();
    Run();
    EXPECT_EQ(journal, (std::vector<std::string>{"begin", "drag", "finish"}));
    EXPECT_FALSE(dragger->isDragging());
}

}  // namespace
