#pragma once
// FloatCurve and ColorGradient: the tuned curves of levels and the colour ramp of the round
// timer, as scene data.
//
// FloatCurve: keys of (time, value, inTangent, outTangent) in time order; between two keys the
// value follows the cubic Hermite segment of their values and tangents (tangents of 0 give an
// ease, tangents equal to the segment's slope a straight line). Before the first key and after
// the last the curve holds the end values. A curve without keys reads 0.
//
// ColorGradient: colour keys (time, colour) blended linearly; before the first and after the
// last the end colours; without keys white.

#include <vector>

#include "engine/math/Color.h"
#include "engine/types/Fields.h"

struct CurveKey {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;

    void Fields(engine::FieldVisitor& v) {
        v("time", time);
        v("value", value);
        v("inTangent", inTangent);
        v("outTangent", outTangent);
    }
};

struct FloatCurve {
    std::vector<CurveKey> keys;

    // A straight line through the points, each key's tangents along its neighbouring segments.
    static FloatCurve Linear(std::vector<std::pair<float, float>> points);

    float Evaluate(float time) const;

    void Fields(engine::FieldVisitor& v) { v("keys", keys); }
};

struct GradientKey {
    float time = 0.0f;
    engine::Color color = engine::Color::white();

    void Fields(engine::FieldVisitor& v) {
        v("time", time);
        v("color", color);
    }
};

struct ColorGradient {
    std::vector<GradientKey> keys;

    engine::Color Evaluate(float time) const;

    void Fields(engine::FieldVisitor& v) { v("keys", keys); }
};
