#pragma once
// Haptics: the engine's sink for device vibration. Headless there is no motor: every request
// is counted per kind and written to the debug log as a Debug line (one per haptic, so out of
// the log file unless its level asks for them), so tests and the autopilot can see what a
// player would have felt. Whether the player wants haptics at all is the game's setting and is
// checked by the game before it asks; this sink plays whatever it is given.
//
// Main thread only, like the rest of the frame's game code.

#include <span>
#include <string_view>

#include "engine/types/Fields.h"

namespace engine {

// In the order the game's settings and data number them.
enum class HapticKind { Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact, None };
std::span<const EnumEntry> EnumNamesOf(HapticKind);
std::string_view HapticKindName(HapticKind kind);

class Haptics {
public:
    // A haptic of this kind. HapticKind::None is counted but felt as nothing.
    static void Play(HapticKind kind);
    // A plain vibration of the device's default length.
    static void Vibrate();

    // How many haptics of this kind were played since the last reset.
    static int count(HapticKind kind);
    static int vibrateCount();
    // Every Play and Vibrate since the last reset.
    static int totalCount();
    // The kind of the last Play (None when there was none since the reset).
    static HapticKind lastKind();
    // For tests: forgets every count.
    static void ResetForTests();
};

}  // namespace engine
