#pragma once
// TextAnchor: where text sits in its rect, and where a layout group puts its block of children.

#include <span>

#include "engine/math/Vector2.h"
#include "engine/types/Fields.h"

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
std::span<const EnumEntry> EnumNamesOf(TextAnchor);

// The anchor as fractions of the free space measured from the top left: x 0 / 0.5 / 1 for left,
// centre, right; y 0 / 0.5 / 1 for upper, middle, lower.
inline Vector2 AlignmentFraction(TextAnchor a) {
    int i = static_cast<int>(a);
    if (i < 0 || i > 8) i = 0;
    return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

}  // namespace engine
