// The engine's teardown: what one Engine leaves behind must not reach the next one.

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Time.h"
#include "engine/physics/Layers.h"
#include "engine/render/Screen.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/text/Culture.h"
#include "engine/loop/DateTime.h"

namespace engine {
namespace {

// Gives the process-wide settings non-default values under one engine, then checks that the next
// one sees the defaults.
TEST(EngineTest, TheNextEngineStartsFromCleanProcessWideState) {
    {
        // This engine lives only in the inner scope, so its destructor has finished before the
        // second engine is built.
        Engine engine(ClockMode::Manual);
        Screen::SetResolution(640, 480);
        Layers::SetIgnoreCollision(3, 4, true);
        PreferenceStore::Current().SetInt("left.behind", 1);
        ASSERT_TRUE(Culture::SetCurrent("fr-FR"));
        DateTime::SetUtcNowForTests(DateTime(2020, 1, 2, 3, 4, 5, 0, DateTimeKind::Utc));
        // The scale is changed and frames are run so that the time scale and the frame count both
        // have something to reset.
        Time::SetTimeScale(0.5f);
        engine.RunFrames(3, 0.1f);
    }
    Engine engine(ClockMode::Manual);
    EXPECT_EQ(Screen::width(), Screen::kDefaultWidth);
    EXPECT_EQ(Screen::height(), Screen::kDefaultHeight);
    EXPECT_FALSE(Layers::GetIgnoreCollision(3, 4));
    EXPECT_FALSE(PreferenceStore::Current().HasKey("left.behind"));
    // Compares addresses: the current culture must be the Invariant object itself.
    EXPECT_EQ(&Culture::Current(), &Culture::Invariant());
    EXPECT_FALSE(DateTime::isClockSet());
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(Time::frameCount(), 0);
}

}  // namespace
}  // namespace engine
