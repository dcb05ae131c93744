// PingPongRotation and PingPongScale at known times: up and back over the period, and round
// again.

#include <gtest/gtest.h>

#include "engine/loop/Time.h"
#include "engine/scene/SceneObject.h"
#include "game/play/PingPongMotion.h"
#include "tests/support/EngineFixture.h"

namespace {

// Steps game time to chosen moments and compares a swinging rotation and a pulsing scale with
// values worked out by hand. Time only runs forward and is shared by the cases of a test, so each
// table must list its times in rising order.
class PingPongMotionTest : public engine::testing::EngineFixture {
protected:
    ~PingPongMotionTest() override { DestroyAllObjects(); }
    // Runs frames of 0.05 s up to `seconds` of game time.
    void RunTo(float seconds) {
        while (engine::Time::time() < seconds - 1e-3f) engine.RunFrames(1, 0.05f);
    }
};

TEST_F(PingPongMotionTest, TheRotationSwingsBetweenZeroAndItsLength) {
    auto* swing = engine::SceneObject::Create("Sign")->AddComponent<PingPongRotation>();
    swing->len = 30.0f;
    swing->speed = 20.0f;  // 1.5 s up, 1.5 s back
    struct Case {
        float time, angle;
    };
    // At 2 s the swing has covered 40 degrees, 10 past the end, so it is back at 20. At 3.75 s it
    // has covered 75, which is 15 into the second round of 60.
    for (const Case c : {Case{0.5f, 10.0f}, Case{1.5f, 30.0f}, Case{2.0f, 20.0f}, Case{3.0f, 0.0f}, Case{3.75f, 15.0f}}) {
        RunTo(c.time);
        EXPECT_NEAR(swing->transform()->localEulerAngles().y, c.angle, 0.05f) << c.time;
        EXPECT_NEAR(swing->transform()->localEulerAngles().x, 0.0f, 0.05f) << c.time;
    }
}

TEST_F(PingPongMotionTest, TheScaleGrowsToItsMaximumInTheDurationAndShrinksBackInAsMany) {
    auto* pulse = engine::SceneObject::Create("Coin")->AddComponent<PingPongScale>();
    pulse->duration = 2.0f;
    pulse->minScale = 1.0f;
    pulse->maxScale = 3.0f;
    struct Case {
        float time, scale;
    };
    // At 0.5 s a quarter of the way is done: 1 + 0.25 * 2 = 1.5. At 5 s it is one second into the
    // second round, halfway up again at 2.
    for (const Case c : {Case{0.5f, 1.5f}, Case{2.0f, 3.0f}, Case{3.0f, 2.0f}, Case{4.0f, 1.0f}, Case{5.0f, 2.0f}}) {
        RunTo(c.time);
        // The timer keeps counting past a full round: at 5 s it reads 5, not 1.
        EXPECT_NEAR(pulse->timer, c.time, 1e-3f);
        EXPECT_NEAR(pulse->transform()->localScale().x, c.scale, 1e-3f) << c.time;
        EXPECT_NEAR(pulse->transform()->localScale().z, c.scale, 1e-3f) << c.time;
    }
}

}  // namespace
