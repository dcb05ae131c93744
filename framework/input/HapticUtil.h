#pragma once
// HapticUtil: every haptic the game plays goes through here, so the player's haptics setting
// (the preference "hapticsEnabled"; on unless the player turned it off) is honoured in one
// place.
//
// LimitedHaptic keeps one time stamp for all callers (game time, the scaled time since start),
// so rapid events (objects falling into the hole every frame) buzz at most once per interval.

#include "engine/device/Haptics.h"

class HapticUtil {
public:
    // The preference key of the setting.
    static constexpr const char* kHapticsEnabledKey = "hapticsEnabled";

    // Game time of the last haptic played through LimitedHaptic.
    static inline float lastLimitedHaptic = 0.0f;

    // Whether the player wants haptics: the preference integer, 1 (on) when it is missing.
    static bool hapticsEnabled();

    static void Haptic(engine::HapticKind haptic);
    // Plays when at least `frequency` seconds of game time (a minimum interval, despite the
    // name) have passed since the last limited haptic.
    static void LimitedHaptic(float frequency, engine::HapticKind haptic);
    // Six plays a quarter second apart on real time, scheduled at once when haptics are on;
    // switching haptics off afterwards does not stop them.
    static void SuccessHaptic(engine::HapticKind haptic);
};
