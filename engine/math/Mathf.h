/*
 * Stateless scalar helpers that the vector, quaternion and matrix code can share. Most are thin
 * wrappers over the standard library; the interpolation and angle helpers are layered on Clamp01,
 * Repeat and DeltaAngle, and the float-to-int conversions all end in ToInt. SmoothDamp is the one
 * function with memory between calls, and that memory lives in the caller's velocity variable.
 */
#pragma once
// Mathf: single-precision scalar helpers with the engine's conventions (angles in degrees at
// the interface, Round rounding halves to the even neighbour, Approximately tolerant of the
// rounding error of float arithmetic).

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace engine {

struct Mathf {
    static constexpr float PI = 3.14159265358979f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();
    // The smallest positive float (a denormal), the engine's "Epsilon".
    static constexpr float Epsilon = std::numeric_limits<float>::denorm_min();

    static float Abs(float v) { return std::fabs(v); }
    static int Abs(int v) { return v < 0 ? -v : v; }
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int Min(int a, int b) { return a < b ? a : b; }
    static int Max(int a, int b) { return a > b ? a : b; }
    static float Sqrt(float v) { return std::sqrt(v); }
    static float Pow(float v, float p) { return std::pow(v, p); }
    static float Exp(float v) { return std::exp(v); }
    static float Log(float v) { return std::log(v); }
    static float Log(float v, float base) { return std::log(v) / std::log(base); }
    static float Log10(float v) { return std::log10(v); }
    // Sin, Cos and Tan take radians, and the inverse functions below return radians; degrees must
    // be multiplied by Deg2Rad first.
    static float Sin(float v) { return std::sin(v); }
    static float Cos(float v) { return std::cos(v); }
    static float Tan(float v) { return std::tan(v); }
    static float Asin(float v) { return std::asin(v); }
    static float Acos(float v) { return std::acos(v); }
    static float Atan(float v) { return std::atan(v); }
    static float Atan2(float y, float x) { return std::atan2(y, x); }
    static float Floor(float v) { return std::floor(v); }
    static float Ceil(float v) { return std::ceil(v); }
    // Halves go to the even neighbour (2.5 -> 2, 3.5 -> 4), under the default rounding mode.
    static float Round(float v) { return std::nearbyint(v); }
    static double Round(double v) { return std::nearbyint(v); }
    // The floor comes before the conversion because a cast drops the fraction towards zero: -1.5
    // must give -2, not -1.
    static int FloorToInt(float v) { return ToInt(std::floor(v)); }
    static int CeilToInt(float v) { return ToInt(std::ceil(v)); }
    static int RoundToInt(float v) { return ToInt(std::nearbyint(v)); }
    // 1 for zero and positive values, -1 for negative ones.
    static float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

    static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    // Equal ends would divide by zero, so they give 0. Reversed ends work: InverseLerp(10, 0, 2.5)
    // is -7.5 / -10 = 0.75.
    static float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
    static float MoveTowards(float current, float target, float maxDelta) {
        // Returning target itself within reach prevents overshoot: with a step of 3 towards 10, 0
        // goes to 3 and 8 goes to 10. A negative maxDelta moves away from target.
        if (Abs(target - current) <= maxDelta) return target;
        return current + Sign(target - current) * maxDelta;
    }
    static float SmoothStep(float from, float to, float t) {
        t = Clamp01(t);
        // The cubic 3t^2 - 2t^3 has zero slope at both ends; t = 0.25 becomes 0.15625.
        t = -2.0f * t * t * t + 3.0f * t * t;
        return to * t + from * (1.0f - t);
    }
    // Wraps t into [0, length).
    static float Repeat(float t, float length) {
        // Floor, unlike truncation, brings negative input up into range: -30 with length 360 is
        // -30 + 360 = 330. The clamp holds back rounding error at the two ends.
        return length != 0.0f ? Clamp(t - std::floor(t / length) * length, 0.0f, length) : 0.0f;
    }
    static float PingPong(float t, float length) {
        // One full cycle is up and back, hence twice the length: PingPong(7, 5) stays 7 in the
        // cycle of 10, then gives 5 - 2 = 3.
        t = Repeat(t, length * 2.0f);
        return length - Abs(t - length);
    }
    // Shortest signed difference between two angles in degrees, in [-180, 180].
    static float DeltaAngle(float current, float target) {
        float delta = Repeat(target - current, 360.0f);
        // The upper half of the circle is shorter the other way: from 10 to 350 the raw 340
        // becomes -20. Exactly 180 stays positive.
        if (delta > 180.0f) delta -= 360.0f;
        return delta;
    }
    // The result is not wrapped: halfway from 350 to 10 is 360.
    static float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
    static float MoveTowardsAngle(float current, float target, float maxDelta) {
        float delta = DeltaAngle(current, target);
        if (-maxDelta < delta && delta < maxDelta) return target;
        // The goal is restated as current + delta so that the step takes the short way: from 350
        // towards 10 by 15 gives 365, again unwrapped.
        return MoveTowards(current, current + delta, maxDelta);
    }
    // Equal within float rounding: relative for large values, a few epsilons near zero.
    static bool Approximately(float a, float b) {
        // The a == b test is needed for equal infinities, whose difference is NaN and fails the
        // first comparison.
        return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), FLT_MIN * 8.0f) || a == b;
    }
    // Critically damped spring towards target; velocity is carried between calls.
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                            float maxSpeed = Infinity) {
        // The lower bound keeps omega finite when smoothTime is zero or negative.
        smoothTime = Max(0.0001f, smoothTime);
        float omega = 2.0f / smoothTime;
        float x = omega * deltaTime;
        // A rational approximation of exp(-x): at x = 1 it gives 1 / 2.715 = 0.3683 against
        // 0.3679.
        float expo = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
        float change = current - target;
        float original = target;
        float maxChange = maxSpeed * smoothTime;
        // Limiting the distance limits the speed. The target is then moved to match, while
        // original keeps the real one for the overshoot test below.
        change = Clamp(change, -maxChange, maxChange);
        target = current - change;
        float temp = (velocity + omega * change) * deltaTime;
        velocity = (velocity - omega * temp) * expo;
        float result = target + (change + temp) * expo;
        // True when the step has reached or passed the real target, which then ends the motion
        // there with zero velocity.
        if ((original - current > 0.0f) == (result > original)) {
            result = original;
            velocity = deltaTime > 0.0f ? (result - original) / deltaTime : 0.0f;
        }
        return result;
    }
    // v & (v - 1) clears the lowest set bit, so only a single-bit value leaves zero: 8 & 7 is 0,
    // 12 & 11 is 8.
    static bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }
    static int NextPowerOfTwo(int v) {
        if (v <= 1) return 1;
        // Doubles until v is reached: 5 gives 8, and 8 stays 8. It stops at 2^30 because another
        // shift would not fit an int, so a larger v gets a result below itself.
        int p = 1;
        while (p < v && p < (1 << 30)) p <<= 1;
        return p;
    }

    // Float to int without undefined behaviour: NaN gives 0, out-of-range values saturate.
    static int ToInt(float v) {
        if (std::isnan(v)) return 0;
        // The literal rounds to 2^31 as a float, so >= catches the first value that does not fit.
        if (v >= 2147483647.0f) return std::numeric_limits<int>::max();
        if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
        return static_cast<int>(v);
    }
};

}  // namespace engine
