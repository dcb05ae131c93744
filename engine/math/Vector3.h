/*
 * Value arithmetic on three floats: the static functions and binary operators take copies and
 * return new vectors, while Normalize, the compound operators and writes through the index change
 * the object itself. Length, distance and equality build on sqrMagnitude, and angles and
 * projections build on Dot. The zero vector doubles as the answer where no direction exists, so a
 * caller of normalized or Project must expect it.
 */
#pragma once
// Vector3: a 3D point or direction in single precision. The engine's axes: x right, y up,
// z forward (a left-handed frame); Cross uses the usual component formula.

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"

namespace engine {

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vector3(float x_, float y_) : x(x_), y(y_), z(0.0f) {}
    constexpr explicit Vector3(Vector2 v) : x(v.x), y(v.y), z(0.0f) {}
    constexpr explicit operator Vector2() const { return {x, y}; }

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }

    // No range check: an index other than 0 or 1 gives z, so 3 or -1 reads and writes z as well.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Zero for a vector shorter than 0.00001.
    Vector3 normalized() const {
        float m = magnitude();
        // (3, 0, 4) has length 5 and gives (0.6, 0, 0.8). A NaN length fails the comparison and
        // gives zero too.
        return m > 1e-5f ? Vector3(x / m, y / m, z / m) : Vector3();
    }
    void Normalize() { *this = normalized(); }

    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vector3 Cross(Vector3 a, Vector3 b) {
        // The order of arguments sets the sign: right with up gives forward, up with right gives
        // back. Parallel inputs give zero.
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z).magnitude(); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
        // With t outside 0 to 1 the result runs past the ends: from x 0 to x 10, t = 1.5 gives 15.
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
        Vector3 d(target.x - current.x, target.y - current.y, target.z - current.z);
        float m = d.magnitude();
        // Landing on the target exactly prevents overshoot. The zero test matters for a negative
        // maxDelta, where the first test fails and the step below would divide by zero.
        if (m <= maxDelta || m == 0.0f) return target;
        return {current.x + d.x / m * maxDelta, current.y + d.y / m * maxDelta, current.z + d.z / m * maxDelta};
    }
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 Min(Vector3 a, Vector3 b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static Vector3 Max(Vector3 a, Vector3 b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }
    static Vector3 ClampMagnitude(Vector3 v, float maxLength) {
        float m = v.magnitude();
        return m > maxLength && m > 0.0f ? Vector3(v.x / m * maxLength, v.y / m * maxLength, v.z / m * maxLength)
                                         : v;
    }
    static Vector3 Project(Vector3 v, Vector3 onNormal) {
        float sq = Dot(onNormal, onNormal);
        if (sq < 1e-15f) return {};
        // Dividing by the squared length lets onNormal have another length than 1: (2, 3, 0) on
        // (0, 2, 0) gives d = 6 / 4 = 1.5 and the result (0, 3, 0).
        float d = Dot(v, onNormal) / sq;
        return {onNormal.x * d, onNormal.y * d, onNormal.z * d};
    }
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
        Vector3 p = Project(v, planeNormal);
        return {v.x - p.x, v.y - p.y, v.z - p.z};
    }
    static Vector3 Reflect(Vector3 direction, Vector3 normal) {
        // Needs a unit normal, since nothing here divides by its length. Direction (1, -1, 0) on
        // normal (0, 1, 0) gives f = 2 and the result (1, 1, 0).
        float f = -2.0f * Dot(normal, direction);
        return {f * normal.x + direction.x, f * normal.y + direction.y, f * normal.z + direction.z};
    }
    // Unsigned angle in degrees.
    static float Angle(Vector3 from, Vector3 to) {
        float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
        if (denom < 1e-15f) return 0.0f;
        // Rounding can push the quotient slightly past 1, where acos would return NaN; the clamp
        // keeps it in range.
        return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
        float angle = Angle(from, to);
        // The sign tells on which side of `axis` the cross product lies: forward to right about up
        // is +90, right to forward is -90. A dot product of zero keeps the angle positive.
        return Dot(axis, Cross(from, to)) < 0.0f ? -angle : angle;
    }
    // Interpolates direction (by angle) and length separately.
    static Vector3 Slerp(Vector3 a, Vector3 b, float t);

    friend Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
    friend Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vector3 operator*(float s, Vector3 a) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
    Vector3& operator+=(Vector3 b) { return *this = *this + b; }
    Vector3& operator-=(Vector3 b) { return *this = *this - b; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    Vector3& operator/=(float s) { return *this = *this / s; }
    // Equal when closer than 0.00001, so values that went through float arithmetic compare equal.
    friend bool operator==(Vector3 a, Vector3 b) { return (a - b).sqrMagnitude() < 1e-10f; }
    // A vector with a NaN component differs even from itself, because the distance test in == is
    // then false.
    friend bool operator!=(Vector3 a, Vector3 b) { return !(a == b); }
};

inline Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) {
    t = Mathf::Clamp01(t);
    float la = a.magnitude();
    float lb = b.magnitude();
    // A vector this short has no usable direction, so the blend falls back to a straight line.
    if (la < 1e-5f || lb < 1e-5f) return LerpUnclamped(a, b, t);
    Vector3 na = a / la;
    Vector3 nb = b / lb;
    float dot = Mathf::Clamp(Dot(na, nb), -1.0f, 1.0f);
    float theta = std::acos(dot) * t;
    // Removing the part of nb along na leaves the perpendicular part, which spans the arc's plane
    // together with na.
    Vector3 rel = nb - na * dot;
    // Crossing with right would vanish for an na along x, hence the switch to up at 0.9. Halfway
    // from forward to back this passes through up.
    if (rel.sqrMagnitude() < 1e-12f) {
        // Opposite or equal directions: any perpendicular serves as the arc's plane.
        rel = Cross(na, std::fabs(na.x) < 0.9f ? Vector3::right() : Vector3::up());
    }
    rel = rel.normalized();
    // From (2, 0, 0) to (0, 4, 0) at t = 0.5, theta is 45 degrees and the length 3, giving about
    // (2.12, 2.12, 0).
    Vector3 dir = na * std::cos(theta) + rel * std::sin(theta);
    return dir * (la + (lb - la) * t);
}

}  // namespace engine
