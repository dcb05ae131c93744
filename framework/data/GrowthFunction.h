#pragma once
// Growth functions: curves f(x) over a level index that price purchasables and give upgrade
// effects.
//
// Sections:
//   1. GrowthFunction (the shared curve asset, abstract)
//   2. The three curves: linear, exponential, linear plus exponential
//   3. GrowthFunctionReference (a curve plus the caller's own input values)
//
// One curve asset is shared by many holders; each holder keeps a GrowthFunctionReference with
// its own inputs, one value per name of the curve's inputVariableNames, in the same order.
// An evaluation hands the reference's inputs to the asset, so between evaluations the asset
// holds the inputs of its last caller. Main thread only: evaluations never interleave.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Result.h"
#include "engine/scene/DataAsset.h"

namespace Tavik::Core {

// ---- 1. GrowthFunction ------------------------------------------------------------------

class GrowthFunction : public engine::DataAsset {
public:
    // The inputs of the evaluation in progress (see EvaluateInternal).
    std::vector<double> inputValues;

    void Fields(engine::FieldVisitor& v) override;

    // The names of the inputs, in the order a reference lists their values.
    virtual std::vector<std::string> inputVariableNames() const { return {"test"}; }
    // The curve in words, for whoever edits the inputs; nothing in the game reads it.
    virtual std::string helpText() const { return "f(x) = ..."; }
    // The curve at x on the current inputValues. Fails when an input it needs is missing.
    virtual engine::Result<double> Evaluate(float x) = 0;

    // Takes the caller's inputs, then evaluates. The inputs are copied into the shared field
    // (its capacity is kept, so a warm evaluation does not allocate).
    engine::Result<double> EvaluateInternal(const std::vector<double>& values, float x);

    // The input at the position of `name` in inputVariableNames (exact, first match). Fails
    // for a name the curve does not list and for an input list too short to hold it.
    engine::Result<double> ReadInput(std::string_view name) const;
};

}  // namespace Tavik::Core

// ---- 2. The three curves ----------------------------------------------------------------

// f(x) = baseValue + linearGrowth * x, not rounded.
class LinearGrowthFunction : public Tavik::Core::GrowthFunction {
public:
    std::vector<std::string> inputVariableNames() const override { return {"baseValue", "linearGrowth"}; }
    std::string helpText() const override { return "f(x) = baseValue + linearGrowth * x"; }
    engine::Result<double> Evaluate(float x) override;
};

// ceil(baseValue * expo^x). The help text reads "+" although the curve multiplies; designers
// have tuned their prices against the product, so the product stays.
class ExponentialGrowthFunction : public Tavik::Core::GrowthFunction {
public:
    std::vector<std::string> inputVariableNames() const override { return {"baseValue", "expo"}; }
    std::string helpText() const override { return "f(x) = baseValue + expo ^ x"; }
    engine::Result<double> Evaluate(float x) override;
};

// floor(baseValue + linearGrowth * x + expo^(x + expoBoost)).
class LinearAndExpoGrowthFunction : public Tavik::Core::GrowthFunction {
public:
    std::vector<std::string> inputVariableNames() const override {
        return {"baseValue", "linearGrowth", "expo", "expoBoost"};
    }
    std::string helpText() const override { return "f(x) = baseValue + linearGrowth  * x + expo ^ (x + expoBoost)"; }
    engine::Result<double> Evaluate(float x) override;
};

// ---- 3. GrowthFunctionReference ---------------------------------------------------------

// A plain record embedded in purchasables and upgrades: which curve, and its inputs.
class GrowthFunctionReference {
public:
    engine::Ref<Tavik::Core::GrowthFunction> function;
    std::vector<double> inputValues;

    GrowthFunctionReference() = default;
    GrowthFunctionReference(Tavik::Core::GrowthFunction* curve, std::vector<double> inputs)
        : function(curve), inputValues(std::move(inputs)) {}

    void Fields(engine::FieldVisitor& v);

    // The curve at x; 0 when there is no curve. A data error (inputs missing) is logged and
    // also gives 0, so a badly authored curve shows a free level rather than stopping the
    // screen that asked.
    double Evaluate(float x) const;
    // The level-index form that purchasables and upgrades call.
    double Evaluate(int x) const { return Evaluate(static_cast<float>(x)); }

    // As Evaluate, with the data error handed to the caller instead of logged.
    engine::Result<double> TryEvaluate(float x) const;
};
