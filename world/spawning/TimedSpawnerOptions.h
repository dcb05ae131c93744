#pragma once
// TimedSpawnerOptions: the holder of the production timing of spawn controllers.

#include <cstdint>
#include <span>

#include "engine/types/Fields.h"

namespace Tavik::Core {

struct TimedSpawnerOptions {
    // FIXED_TIME: one item per equal share of the time to fill; FROM_ANIMATION: one item per
    // production animation; INSTANT: every free slot at once.
    enum class TimingType : std::int32_t { FIXED_TIME = 0, FROM_ANIMATION = 1, INSTANT = 2 };
};

std::span<const engine::EnumEntry> EnumNamesOf(TimedSpawnerOptions::TimingType);

}  // namespace Tavik::Core
