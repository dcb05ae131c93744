// UIColourBounce: the fade-in of both colours when switched on, then the colour running back
// and forth between them, and nothing while switched off.

#include <gtest/gtest.h>

#include "engine/loop/Time.h"
#include "engine/math/Color.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIImage.h"
#include "game/screens/UIColourBounce.h"
#include "tests/support/EngineFixture.h"

namespace {

class UIColourBounceTest : public engine::testing::EngineFixture {
protected:
    UIColourBounceTest() {
        object = engine::SceneObject::Create("Pulse");
        object->SetActive(false);
        image = object->AddComponent<engine::UIImage>();
        pulse = object->AddComponent<UIColourBounce>();
        pulse->startColor = engine::Color(1, 0, 0, 1);
        pulse->endColor = engine::Color(0, 0, 1, 1);
        object->SetActive(true);
    }
    ~UIColourBounceTest() override { DestroyAllObjects(); }
    void Seconds(float s) { engine.RunFrames(static_cast<int>(s * 50.0f + 0.5f), 0.02f); }

    engine::SceneObject* object = nullptr;
    engine::UIImage* image = nullptr;
    UIColourBounce* pulse = nullptr;
};

TEST_F(UIColourBounceTest, AfterTheFadeInTheColourGoesBackAndForth) {
    Seconds(1.0f);
    EXPECT_FALSE(pulse->isLerping);
    EXPECT_NEAR(pulse->startColor.a, 0.47f * 0.98f / 1.5f, 0.02f) << "fading in";
    Seconds(0.6f);
    ASSERT_TRUE(pulse->isLerping);
    EXPECT_FLOAT_EQ(pulse->startColor.a, 0.47f);
    EXPECT_FLOAT_EQ(pulse->endColor.a, 0.47f);

    // The run starts from the start time taken at the first frame, so the first leg is already
    // under way; after it ends the colours swap and the next leg runs blue to red.
    pulse->lerpStartTime = engine::Time::time();
    Seconds(1.0f);
    EXPECT_NEAR(image->color.r, 0.5f, 0.02f);
    EXPECT_NEAR(image->color.b, 0.5f, 0.02f);
    Seconds(1.0f);
    EXPECT_FLOAT_EQ(pulse->startColor.b, 1.0f) << "swapped at the end of the leg";
    Seconds(0.5f);
    EXPECT_NEAR(image->color.b, 0.75f, 0.02f);
    EXPECT_NEAR(image->color.r, 0.25f, 0.02f);

    object->SetActive(false);
    EXPECT_FALSE(pulse->isLerping);
    const engine::Color held = image->color;
    object->SetActive(true);
    Seconds(0.5f);
    EXPECT_EQ(image->color, held) << "fading in again, not running";
}

}  // namespace
