// HapticUtil: the haptics setting gate, the shared minimum interval of LimitedHaptic on game
// time, and the six scheduled plays of SuccessHaptic on real time.

#include <gtest/gtest.h>

#include "engine/device/Haptics.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Time.h"
#include "engine/storage/PreferenceStore.h"
#include "framework/input/HapticUtil.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::HapticKind;
using engine::Haptics;

class HapticUtilTest : public engine::testing::EngineFixture {
protected:
    HapticUtilTest() {
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        Haptics::ResetForTests();
        HapticUtil::lastLimitedHaptic = 0.0f;
    }
    ~HapticUtilTest() override { engine::Time::SetTimeScale(1.0f); }

    static void SetHaptics(bool on) { engine::PreferenceStore::Current().SetInt("hapticsEnabled", on ? 1 : 0); }
};

TEST_F(HapticUtilTest, HapticFollowsTheSettingWhichIsOnWhenNeverSet) {
    HapticUtil::Haptic(HapticKind::Warning);
    EXPECT_EQ(Haptics::count(HapticKind::Warning), 1);
    SetHaptics(false);
    HapticUtil::Haptic(HapticKind::Warning);
    HapticUtil::LimitedHaptic(0.0f, HapticKind::Warning);
    EXPECT_EQ(Haptics::count(HapticKind::Warning), 1);
}

TEST_F(HapticUtilTest, LimitedHapticPlaysAtMostOncePerIntervalOfGameTime) {
    // Asked every frame of 1/32 s for a second of game time, with an interval of 1/8 s (both
    // exact in binary): plays at 0.125, 0.25, ... 1.0.
    for (int frame = 0; frame < 32; ++frame) {
        engine.Step(0.03125f);
        HapticUtil::LimitedHaptic(0.125f, HapticKind::LightImpact);
    }
    EXPECT_EQ(Haptics::count(HapticKind::LightImpact), 8);

    // With game time standing still nothing more plays, however often it is asked.
    int before = Haptics::count(HapticKind::LightImpact);
    engine::Time::SetTimeScale(0.0f);
    for (int frame = 0; frame < 20; ++frame) {
        engine.Step(0.03125f);
        HapticUtil::LimitedHaptic(0.125f, HapticKind::LightImpact);
    }
    EXPECT_EQ(Haptics::count(HapticKind::LightImpact), before);
}

TEST_F(HapticUtilTest, OneTimeStampIsSharedByAllCallers) {
    engine.Step(0.5f);
    HapticUtil::LimitedHaptic(0.1f, HapticKind::Selection);
    HapticUtil::LimitedHaptic(0.1f, HapticKind::HeavyImpact);
    EXPECT_EQ(Haptics::totalCount(), 1);
    EXPECT_EQ(Haptics::lastKind(), HapticKind::Selection);
}

TEST_F(HapticUtilTest, SuccessHapticSchedulesSixPlaysAQuarterSecondApartOnRealTime) {
    engine.Step(0.25f);
    engine::Time::SetTimeScale(0.0f);  // real time drives the plays, not game time
    HapticUtil::SuccessHaptic(HapticKind::Success);
    SetHaptics(false);  // too late: the plays are scheduled
    engine.Step(0.125f);
    EXPECT_EQ(Haptics::count(HapticKind::Success), 1);
    engine.RunFrames(10, 0.125f);
    EXPECT_EQ(Haptics::count(HapticKind::Success), 6);
    engine.RunFrames(8, 0.125f);
    EXPECT_EQ(Haptics::count(HapticKind::Success), 6);
}

TEST_F(HapticUtilTest, SuccessHapticWithHapticsOffSchedulesNothing) {
    SetHaptics(false);
    HapticUtil::SuccessHaptic(HapticKind::Success);
    SetHaptics(true);
    engine.RunFrames(20, 0.125f);
    EXPECT_EQ(Haptics::count(HapticKind::Success), 0);
}

}  // namespace
