/*
 * Plain value arithmetic on four floats. Alpha is treated like the other channels by the operators
 * and by Lerp, and results are not clamped.
 */
#pragma once
// Color: RGBA in floats, 0..1 per channel (values outside are kept, e.g. for HDR tints).

#include "engine/math/Mathf.h"
#include "engine/math/Vector4.h"

namespace engine {

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    // Explicit in both directions, so a colour and a vector never convert into each other
    // silently.
    constexpr explicit Color(Vector4 v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
    constexpr explicit operator Vector4() const { return {r, g, b, a}; }

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    // Differs from a default Color, whose alpha is 1 and which therefore equals black().
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    // Green and blue are 235/255 and 4/255, so this does not equal Color(1, 1, 0).
    static constexpr Color yellow() { return {1, 0.921568632f, 0.0156862754f, 1}; }
    static constexpr Color cyan() { return {0, 1, 1, 1}; }
    static constexpr Color magenta() { return {1, 0, 1, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color grey() { return gray(); }

    // From 0..255 channels.
    static constexpr Color FromBytes(int r, int g, int b, int a = 255) {
        // Dividing by 255 maps 255 to exactly 1 and 51 to 0.2. Values outside 0..255 pass through
        // unclamped.
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    static Color Lerp(Color x, Color y, float t) {
        // Keeps the result between the two colours: t = 1.5 gives y.
        t = Mathf::Clamp01(t);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    // The weights add up to 1, so equal channels keep their value; alpha is ignored.
    float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }

    // Adding two opaque colours gives alpha 2.
    friend Color operator+(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
    friend Color operator-(Color x, Color y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
    friend Color operator*(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
    // Scales alpha as well: white() * 0.5f is half transparent, not an opaque grey.
    friend Color operator*(Color x, float s) { return {x.r * s, x.g * s, x.b * s, x.a * s}; }
    // Delegates to Vector4, so its notion of equality applies here and in operator!=.
    friend bool operator==(Color x, Color y) { return Vector4(x) == Vector4(y); }
    friend bool operator!=(Color x, Color y) { return !(x == y); }
};

}  // namespace engine
