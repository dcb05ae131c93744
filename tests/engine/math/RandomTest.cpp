/*
 * Checks the process-wide random generator through its static functions: seeding, saved state, a
 * fixed reference sequence, range bounds and points in unit shapes. Each test seeds the shared
 * generator first, so its outcome does not depend on the tests that ran before it. Bounds are
 * checked over many draws from a fixed seed, which makes a failure repeatable.
 */
#include "engine/math/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <vector>

namespace engine {
namespace {

std::vector<std::uint32_t> Draws(int count) {
    std::vector<std::uint32_t> out;
    for (int i = 0; i < count; ++i) out.push_back(Random::NextBits());
    return out;
}

TEST(RandomTest, SeededSequencesRepeatAndStateRestores) {
    Random::InitState(42);
    const auto first = Draws(16);
    Random::InitState(42);
    EXPECT_EQ(Draws(16), first);
    Random::InitState(43);
    EXPECT_NE(Draws(16), first);

    Random::InitState(7);
    // One draw moves the generator off its fresh seed, so the saved state has to carry the
    // position in the sequence and not only the seed.
    Random::Range(0, 10);
    const Random::State saved = Random::GetState();
    const auto after = Draws(8);
    Random::SetState(saved);
    EXPECT_EQ(Draws(8), after);
}

TEST(RandomTest, SequenceIsTheSameOnEveryMachine) {
    // Fixed values: a change here changes every seeded layout, wheel and replay.
    Random::InitState(1);
    const std::vector<int> expected = {702, 520, 861, 980, 833, 212, 781, 588};
    std::vector<int> drawn;
    for (int i = 0; i < 8; ++i) drawn.push_back(Random::Range(0, 1000));
    EXPECT_EQ(drawn, expected);
}

TEST(RandomTest, IntegerRangeExcludesTheTop) {
    Random::InitState(5);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = Random::Range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        seen.insert(v);
    }
    // Exactly the five values -2 to 2 turn up, so the bottom is included and 3 is not.
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(Random::Range(5, 5), 5);
    // An empty or reversed integer range gives back its first argument.
    EXPECT_EQ(Random::Range(5, 1), 5);
    for (int i = 0; i < 100; ++i) {
        // This span is 2^32 - 1, which does not fit in an int, so a width computed as int would
        // overflow.
        const int wide = Random::Range(INT_MIN, INT_MAX);
        ASSERT_LT(wide, INT_MAX);
    }
}

TEST(RandomTest, FloatRangesIncludeBothEnds) {
    Random::InitState(9);
    for (int i = 0; i < 2000; ++i) {
        const float v = Random::value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        const float r = Random::Range(-3.0f, 2.0f);
        ASSERT_GE(r, -3.0f);
        ASSERT_LE(r, 2.0f);
        // Reversed float bounds still cover the interval between them, unlike reversed integer
        // bounds.
        const float mirrored = Random::Range(2.0f, -3.0f);
        ASSERT_GE(mirrored, -3.0f);
        ASSERT_LE(mirrored, 2.0f);
    }
    EXPECT_EQ(Random::Range(4.0f, 4.0f), 4.0f);
}

TEST(RandomTest, PointsInAndOnTheUnitShapes) {
    Random::InitState(11);
    for (int i = 0; i < 500; ++i) {
        const Vector3 inside = Random::insideUnitSphere();
        ASSERT_LE(inside.x * inside.x + inside.y * inside.y + inside.z * inside.z, 1.0f);
        const Vector3 on = Random::onUnitSphere();
        ASSERT_NEAR(std::sqrt(on.x * on.x + on.y * on.y + on.z * on.z), 1.0f, 1e-5f);
        const Vector2 circle = Random::insideUnitCircle();
        ASSERT_LE(circle.x * circle.x + circle.y * circle.y, 1.0f);
    }
}

}  // namespace
}  // namespace engine
