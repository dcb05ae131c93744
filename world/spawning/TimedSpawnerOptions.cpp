/*
 * Pairs each timing name with its enum value; only the argument's type matters.
 */
#include "world/spawning/TimedSpawnerOptions.h"

namespace Tavik::Core {

std::span<const engine::EnumEntry> EnumNamesOf(TimedSpawnerOptions::TimingType) {
    // Static storage keeps the returned span valid after the call.
    static constexpr engine::EnumEntry names[] = {{"FIXED_TIME", 0}, {"FROM_ANIMATION", 1}, {"INSTANT", 2}};
    return names;
}

}  // namespace Tavik::Core
