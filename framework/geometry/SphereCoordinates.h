#pragma once
// SphereCoordinates: conversions between points on the unit sphere, their texture coordinates
// and their longitude/latitude, shared by both sphere builders (which expose them as their own
// static operations).
//
// Longitude is measured from the back axis (0, 0, -1) towards right, latitude from the equator
// towards up, both in radians. CoordinateToPoint is not the exact inverse of PointToCoordinate:
// it measures longitude from forward, so a round trip mirrors z.

#include <cmath>
#include <numbers>

#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace Tavik::Geometry::SphereCoordinates {

// Float rounding can put a unit vector's y a hair past 1, where asin has no value.
inline float SafeAsin(float y) { return std::asin(engine::Mathf::Clamp(y, -1.0f, 1.0f)); }

// u in (-0.5, 0.5], v in [0, 1].
inline engine::Vector2 PointToUV(engine::Vector3 p) {
    constexpr float pi = std::numbers::pi_v<float>;
    return {std::atan2(p.x, -p.z) / (2.0f * pi), SafeAsin(p.y) / pi + 0.5f};
}

inline engine::Vector2 PointToCoordinate(engine::Vector3 p) { return {std::atan2(p.x, -p.z), SafeAsin(p.y)}; }

inline engine::Vector3 CoordinateToPoint(engine::Vector2 c) {
    return {std::sin(c.x) * std::cos(c.y), std::sin(c.y), std::cos(c.x) * std::cos(c.y)};
}

}  // namespace Tavik::Geometry::SphereCoordinates
