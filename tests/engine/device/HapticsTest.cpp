#include <gtest/gtest.h>

#include "engine/device/Haptics.h"
#include "engine/log/Debug.h"

namespace engine {
namespace {

TEST(HapticsTest, PlaysAreCountedPerKindAndLogged) {
    Haptics::ResetForTests();
    LogCapture log;
    Haptics::Play(HapticKind::MediumImpact);
    Haptics::Play(HapticKind::MediumImpact);
    Haptics::Play(HapticKind::Selection);
    Haptics::Play(static_cast<HapticKind>(99));  // a number from outside data counts as none
    Haptics::Vibrate();
    EXPECT_EQ(Haptics::count(HapticKind::MediumImpact), 2);
    EXPECT_EQ(Haptics::count(HapticKind::Selection), 1);
    EXPECT_EQ(Haptics::count(HapticKind::None), 1);
    EXPECT_EQ(Haptics::count(HapticKind::HeavyImpact), 0);
    EXPECT_EQ(Haptics::vibrateCount(), 1);
    EXPECT_EQ(Haptics::totalCount(), 5);
    EXPECT_EQ(Haptics::lastKind(), HapticKind::None);
    EXPECT_EQ(log.Count(LogType::Debug, "Haptic: MediumImpact"), 2);
    Haptics::ResetForTests();
    EXPECT_EQ(Haptics::totalCount(), 0);
}

}  // namespace
}  // namespace engine
