/*
 * Evaluates level curves from a list of input values that are matched to names by position. A
 * GrowthFunctionReference passes its values to the shared curve through EvaluateInternal, and the
 * curve's Evaluate reads them back by name through ReadInputs and ReadInput. A missing input
 * travels back as a failed Result until GrowthFunctionReference::Evaluate logs it and returns 0.
 */
#include "framework/data/GrowthFunction.h"

#include <array>
#include <cmath>
#include <string>

#include "engine/log/Debug.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(Tavik::Core::GrowthFunction, engine::DataAsset);
ENGINE_REGISTER(LinearGrowthFunction, Tavik::Core::GrowthFunction);
ENGINE_REGISTER(ExponentialGrowthFunction, Tavik::Core::GrowthFunction);
ENGINE_REGISTER(LinearAndExpoGrowthFunction, Tavik::Core::GrowthFunction);

namespace Tavik::Core {

void GrowthFunction::Fields(engine::FieldVisitor& v) {
    DataAsset::Fields(v);
    v("inputValues", inputValues);
}

engine::Result<double> GrowthFunction::EvaluateInternal(const std::vector<double>& values, float x) {
    // The inputs must be stored before Evaluate runs, since the curve reads them from this field
    // and would otherwise use the previous caller's values.
    inputValues = values;
    return Evaluate(x);
}

engine::Result<double> GrowthFunction::ReadInput(std::string_view name) const {
    const std::vector<std::string> names = inputVariableNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] != name) continue;
        // For the linear curve with inputs {100, 25}, "linearGrowth" sits at index 1 and gives 25.
        // With {100} alone the name is known but has no value, which is the failure below.
        if (i < inputValues.size()) return inputValues[i];
        return engine::Result<double>::Fail("the growth function \"" + this->name + "\" has no value for its input \"" +
                                            std::string(name) + "\" (" + std::to_string(inputValues.size()) +
                                            " values given)");
    }
    return engine::Result<double>::Fail("the growth function \"" + this->name + "\" has no input named \"" +
                                        std::string(name) + "\"");
}

}  // namespace Tavik::Core

namespace {

// Reads every named input, or hands back the first failure.
template <std::size_t N>
engine::Result<std::array<double, N>> ReadInputs(const Tavik::Core::GrowthFunction& curve,
                                                 const std::array<std::string_view, N>& names) {
    std::array<double, N> values{};
    for (std::size_t i = 0; i < N; ++i) {
        engine::Result<double> value = curve.ReadInput(names[i]);
        if (!value.ok()) return engine::Result<std::array<double, N>>::Fail(value.error());
        values[i] = value.value();
    }
    return values;
}

}  // namespace

engine::Result<double> LinearGrowthFunction::Evaluate(float x) {
    // The bindings below follow the order of this list, so the two must be changed together.
    auto in = ReadInputs<2>(*this, {"baseValue", "linearGrowth"});
    if (!in.ok()) return engine::Result<double>::Fail(in.error());
    const auto [baseValue, linearGrowth] = in.value();
    // Inputs 100 and 25 at x = 3 give 175.
    return baseValue + linearGrowth * static_cast<double>(x);
}

engine::Result<double> ExponentialGrowthFunction::Evaluate(float x) {
    auto in = ReadInputs<2>(*this, {"baseValue", "expo"});
    if (!in.ok()) return engine::Result<double>::Fail(in.error());
    const auto [baseValue, expo] = in.value();
    // Inputs 100 and 1.5 at x = 3 give 100 * 3.375 = 337.5, rounded up to 338.
    return std::ceil(baseValue * std::pow(expo, static_cast<double>(x)));
}

engine::Result<double> LinearAndExpoGrowthFunction::Evaluate(float x) {
    auto in = ReadInputs<4>(*this, {"baseValue", "linearGrowth", "expo", "expoBoost"});
    if (!in.ok()) return engine::Result<double>::Fail(in.error());
    const auto [baseValue, linearGrowth, expo, expoBoost] = in.value();
    const double wide = static_cast<double>(x);
    // Only the final sum is rounded down: inputs 10, 5, 1.5 and 1 at x = 2 give 10 + 10 + 3.375 =
    // 23.375, so 23. At x = 0 the power term still adds expo^expoBoost.
    return std::floor(baseValue + linearGrowth * wide + std::pow(expo, expoBoost + wide));
}

void GrowthFunctionReference::Fields(engine::FieldVisitor& v) {
    v("function", function);
    // The values carry no names, so reordering a curve's inputVariableNames changes what existing
    // data means.
    v("inputValues", inputValues);
}

engine::Result<double> GrowthFunctionReference::TryEvaluate(float x) const {
    Tavik::Core::GrowthFunction* curve = function.Get();
    // A missing curve counts as a successful 0, so Evaluate logs nothing for it.
    if (!curve) return 0.0;
    return curve->EvaluateInternal(inputValues, x);
}

double GrowthFunctionReference::Evaluate(float x) const {
    engine::Result<double> value = TryEvaluate(x);
    if (value.ok()) return value.value();
    engine::Debug::LogError("Growth function evaluation failed: " + value.error());
    return 0.0;
}
