/*
 * Evaluates keyed float curves and colour ramps, and builds curves of straight segments from
 * points. Both Evaluate functions settle empty, NaN and out-of-range input first, then walk to the
 * segment that holds the time. They rely on keys in time order, which nothing here sorts.
 */
#include "game/content/Curves.h"

#include <cmath>
#include <utility>

FloatCurve FloatCurve::Linear(std::vector<std::pair<float, float>> points) {
    FloatCurve curve;
    for (const auto& [t, value] : points) curve.keys.push_back({t, value, 0.0f, 0.0f});
    // Testing i + 1 against the size also covers an empty list, where size - 1 would wrap around.
    // The first inTangent and the last outTangent stay 0; Evaluate reads neither.
    for (std::size_t i = 0; i + 1 < curve.keys.size(); ++i) {
        CurveKey& a = curve.keys[i];
        CurveKey& b = curve.keys[i + 1];
        const float span = b.time - a.time;
        const float slope = span > 0.0f ? (b.value - a.value) / span : 0.0f;
        a.outTangent = slope;
        b.inTangent = slope;
    }
    return curve;
}

float FloatCurve::Evaluate(float time) const {
    // NaN compares false with everything, so it would slip past both end checks below and spread
    // into the result.
    if (keys.empty() || std::isnan(time)) return keys.empty() ? 0.0f : keys.front().value;
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        const CurveKey& a = keys[i];
        const CurveKey& b = keys[i + 1];
        if (time > b.time) continue;
        const float span = b.time - a.time;
        if (span <= 0.0f) return b.value;
        const float t = (time - a.time) / span;
        const float t2 = t * t;
        const float t3 = t2 * t;
        const float h00 = 2 * t3 - 3 * t2 + 1;
        const float h10 = t3 - 2 * t2 + t;
        const float h01 = -2 * t3 + 3 * t2;
        const float h11 = t3 - t2;
        // Tangents are slopes per unit of time, so span scales them to t. From (0, 0) to (2, 4)
        // with slope 2, time 1 gives 0 + 0.5 + 2 - 0.5 = 2.
        return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
    }
    return keys.back().value;
}

engine::Color ColorGradient::Evaluate(float time) const {
    if (keys.empty()) return engine::Color::white();
    if (std::isnan(time) || time <= keys.front().time) return keys.front().color;
    if (time >= keys.back().time) return keys.back().color;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        const GradientKey& a = keys[i];
        const GradientKey& b = keys[i + 1];
        if (time > b.time) continue;
        const float span = b.time - a.time;
        if (span <= 0.0f) return b.color;
        return engine::Color::Lerp(a.color, b.color, (time - a.time) / span);
    }
    return keys.back().color;
}
