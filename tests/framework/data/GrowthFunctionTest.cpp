/*
 * Checks growth curves, which turn a level into a number, through the references that game data
 * uses to call them. A reference pairs a curve with its own list of inputs and hands that list to
 * the curve on each evaluation, so several references can share one curve object. The tests cover
 * the formulas and their rounding, the missing curve, the missing input and the overflowing
 * result.
 */
#include "framework/data/GrowthFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/log/Debug.h"

namespace {

// One shared instance of each curve, as the packaged assets are.
struct Curves {
    LinearGrowthFunction linear;
    ExponentialGrowthFunction exponential;
    LinearAndExpoGrowthFunction mixed;
};

// Linear is base plus growth times level: 10 + 5 * 3 = 25. Exponential is base times a power,
// rounded up: 10 * 1.5 * 1.5 = 22.5 gives 23. The mixed curve adds a power to the linear part and
// rounds down: 100 + 150 + 8 = 258, and 0.2 + 1.5 = 1.7 gives 1.
TEST(GrowthFunctionTest, CurvesAtChosenLevels) {
    Curves curves;
    const struct Case {
        const char* name;
        Tavik::Core::GrowthFunction* curve;
        // Matched to the curve's input names by position, so the order has to be that of
        // inputVariableNames().
        std::vector<double> inputs;
        float x;
        double expected;
    } cases[] = {
        {"linear at 0", &curves.linear, {10, 5}, 0, 10},
        {"linear at 3", &curves.linear, {10, 5}, 3, 25},
        {"linear is not rounded", &curves.linear, {10, 5}, 2.5f, 22.5},
        {"exponential multiplies", &curves.exponential, {10, 2}, 3, 80},
        {"exponential at 1", &curves.exponential, {10, 1.5}, 1, 15},
        {"exponential rounds up", &curves.exponential, {10, 1.5}, 2, 23},
        {"mixed at 0 has a power term of 1", &curves.mixed, {100, 50, 2, 0}, 0, 101},
        {"mixed at 3", &curves.mixed, {100, 50, 2, 0}, 3, 258},
        {"mixed with expo boost", &curves.mixed, {100, 50, 2, 1}, 0, 102},
        {"mixed rounds down", &curves.mixed, {0.2, 0, 1.5, 0}, 1, 1},
    };
    for (const Case& c : cases) {
        // The reference points at a curve in curves and does not own it, so curves has to outlive
        // the loop.
        GrowthFunctionReference reference(c.curve, c.inputs);
        EXPECT_DOUBLE_EQ(reference.Evaluate(c.x), c.expected) << c.name;
    }
}

TEST(GrowthFunctionTest, InputNamesAndHelpTextDescribeEachCurve) {
    Curves curves;
    EXPECT_EQ(curves.linear.inputVariableNames(), (std::vector<std::string>{"baseValue", "linearGrowth"}));
    EXPECT_EQ(curves.exponential.inputVariableNames(), (std::vector<std::string>{"baseValue", "expo"}));
    EXPECT_EQ(curves.mixed.inputVariableNames(),
              (std::vector<std::string>{"baseValue", "linearGrowth", "expo", "expoBoost"}));
    EXPECT_EQ(curves.exponential.helpText(), "f(x) = baseValue + expo ^ x");
}

TEST(GrowthFunctionTest, NoCurveGivesZeroEverywhere) {
    GrowthFunctionReference reference;
    // Inputs alone have no effect: without a curve there is no formula to feed them to.
    reference.inputValues = {10, 5};
    for (int x : {-3, 0, 7}) EXPECT_EQ(reference.Evaluate(x), 0.0) << x;
}

TEST(GrowthFunctionTest, IntegerAndFloatLevelsAgree) {
    LinearGrowthFunction curve;
    GrowthFunctionReference reference(&curve, {10, 5});
    EXPECT_EQ(reference.Evaluate(3), reference.Evaluate(3.0f));
}

TEST(GrowthFunctionTest, ReferencesSharingOneCurveKeepTheirOwnInputs) {
    LinearGrowthFunction curve;
    GrowthFunctionReference cheap(&curve, {10, 5});
    GrowthFunctionReference dear(&curve, {100, 50});
    // The second round matters: by then the curve holds 100 and 50 from the other reference, so
    // cheap gets 20 only if it writes its own inputs again first.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(cheap.Evaluate(2), 20.0);
        EXPECT_EQ(dear.Evaluate(2), 200.0);
    }
    // The shared asset keeps the inputs of its last caller.
    EXPECT_EQ(curve.inputValues, (std::vector<double>{100, 50}));
}

TEST(GrowthFunctionTest, MissingInputsAreADataErrorNotAValue) {
    LinearAndExpoGrowthFunction curve;
    // Two values for a curve with four inputs: baseValue and linearGrowth are filled, and expo is
    // the first one missing, so the error has to name it.
    GrowthFunctionReference shortList(&curve, {100, 50});

    engine::Result<double> tried = shortList.TryEvaluate(1);
    ASSERT_FALSE(tried.ok());
    EXPECT_NE(tried.error().find("expo"), std::string::npos) << tried.error();

    // Capture starts after TryEvaluate, so the one counted message belongs to Evaluate, which
    // turns the same failure into 0 plus a log entry.
    engine::LogCapture log;
    EXPECT_EQ(shortList.Evaluate(1), 0.0);
    EXPECT_EQ(log.Count(engine::LogType::Error, "Growth function evaluation failed"), 1);

    EXPECT_FALSE(curve.ReadInput("nonsense").ok());
}

TEST(GrowthFunctionTest, OverflowingPowersAreReturnedAsTheyAre) {
    ExponentialGrowthFunction curve;
    GrowthFunctionReference reference(&curve, {1, 10});
    // 10 to the power of 400 is beyond the range of a double and becomes infinity. Rounding up
    // keeps it infinite, so callers have to expect such a value at high levels.
    EXPECT_TRUE(std::isinf(reference.Evaluate(400)));
}

}  // namespace
