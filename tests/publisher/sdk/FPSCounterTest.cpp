/*
 * Checks the frame counter, first by feeding it frame times by hand and finally through the facade
 * with the engine running. Update() takes the unscaled and the scaled time of a frame: the average
 * follows the unscaled time, while the scaled time decides when the displayed number is refreshed.
 */
#include "publisher/sdk/FPSCounter.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/OverlayGui.h"
#include "publisher/sdk/LBSDK.h"
#include "tests/publisher/sdk/SdkFixture.h"

namespace Vandrel::Lumbra {
namespace {

class FPSCounterTest : public Testing::SdkFixture {
protected:
    FPSCounter& Counter() {
        object_ = engine::SceneObject::Create("counter");
        return *object_->AddComponent<FPSCounter>();
    }
    static void Frames(FPSCounter& counter, int count, float unscaled, float scaled) {
        for (int i = 0; i < count; ++i) counter.Update(unscaled, scaled);
    }
    engine::SceneObject* object_ = nullptr;
};

TEST_F(FPSCounterTest, SteadySixtyFramesASecondShowSixty) {
    FPSCounter& counter = Counter();
    // 120 frames of 1/60 s are two seconds, long enough for the average to settle and the number
    // to be refreshed.
    Frames(counter, 120, 1.0f / 60.0f, 1.0f / 60.0f);
    EXPECT_EQ(counter.fps, 60);
}

TEST_F(FPSCounterTest, AFrameWithoutTimeChangesNothing) {
    FPSCounter& counter = Counter();
    Frames(counter, 120, 1.0f / 60.0f, 1.0f / 60.0f);
    const float average = counter._averageFps;
    const float since = counter._timeSinceUpdate;
    // The smallest denormal is above zero, yet its reciprocal overflows a float to infinity, so a
    // plain test for positive time would not be enough. NaN fails every ordered comparison. The
    // scaled time of 1.0 shows that such a frame does not advance the refresh period either.
    for (float zero : {0.0f, -0.01f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min()}) {
        counter.Update(zero, 1.0f);
        EXPECT_EQ(counter._averageFps, average) << zero;
        EXPECT_EQ(counter._timeSinceUpdate, since) << zero;
        EXPECT_EQ(counter.fps, 60) << zero;
    }
}

TEST_F(FPSCounterTest, APausedGameFreezesTheNumberWhileTheAverageMoves) {
    FPSCounter& counter = Counter();
    Frames(counter, 120, 1.0f / 60.0f, 1.0f / 60.0f);
    // Paused: no scaled time passes, so the refresh period never ends.
    Frames(counter, 120, 1.0f / 30.0f, 0.0f);
    // Four seconds of unscaled time have moved the average to 30, but with no scaled time the
    // displayed number stays at 60.
    EXPECT_NEAR(counter._averageFps, 30.0f, 0.5f);
    EXPECT_EQ(counter.fps, 60);
    // Running again, the number follows within one refresh period.
    Frames(counter, 30, 1.0f / 30.0f, 1.0f / 30.0f);
    // 30 frames of 1/30 s give one second of scaled time, which ends the refresh period.
    EXPECT_EQ(counter.fps, 30);
}

TEST_F(FPSCounterTest, TheFacadeShowsOneCounterAndHidesIt) {
    LBSDK::StartLBSDK();
    LBSDK::ShowFPSCounter(0.8f, 0.75f);
    // A second call while a counter exists neither adds another nor moves the first one, as the
    // position checks below show.
    LBSDK::ShowFPSCounter(0.1f, 0.1f);
    ASSERT_EQ(engine::FindObjectsOfType<FPSCounter>().size(), 1u);
    FPSCounter* counter = engine::FindObjectsOfType<FPSCounter>().front();
    EXPECT_FLOAT_EQ(counter->x, 0.8f);
    EXPECT_FLOAT_EQ(counter->y, 0.75f);
    Run(0.2);
    // The button is looked up by its label, which is the number itself, so frames must have run to
    // draw it.
    const engine::OverlayItem* button = engine::OverlayGui::FindButton(std::to_string(counter->fps));
    ASSERT_NE(button, nullptr);
    EXPECT_FLOAT_EQ(button->rect.x, 0.8f * static_cast<float>(engine::Screen::width()));
    LBSDK::HideFPSCounter();
    // Hiding again with the counter already dismissed must do no harm.
    LBSDK::HideFPSCounter();
    Run(0.1);
    EXPECT_TRUE(engine::FindObjectsOfType<FPSCounter>().empty());
}

}  // namespace
}  // namespace Vandrel::Lumbra
