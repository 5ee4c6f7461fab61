/*
 * Checks the random generator for repeatable sequences and for the bounds of its integer and float
 * ranges. Sequences are compared by drawing long runs from two generators, while bounds are
 * checked by drawing many values from fixed seeds, so a failure repeats on the next run.
 */
#include "engine/Random.h"

#include <climits>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/EngineFixture.h"

namespace {

using engine::Random;

// Advances the caller's generator, so a second call continues the sequence where the first
// stopped.
std::vector<int> draws(Random& random, int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i) values.push_back(random.range(0, 1000000));
    return values;
}

TEST(RandomTest, TheSameSeedGivesTheSameSequence) {
    Random first(42);
    Random second(42);
    const auto sequence = draws(first, 200);
    EXPECT_EQ(draws(second, 200), sequence);
    EXPECT_NE(draws(second, 200), sequence) << "the sequence goes on rather than repeating";

    second.reseed(42);
    EXPECT_EQ(draws(second, 200), sequence);
    Random other(43);
    EXPECT_NE(draws(other, 200), sequence);
}

// GoogleTest wants one fixture class per suite name, so the test that needs an engine cannot join
// the plain RandomTest suite.
class SeededEngineTest : public enginetest::EngineTest {};

TEST_F(SeededEngineTest, TheEngineUsesTheSeedItIsGiven) {
    Random expected(7);
    EXPECT_EQ(draws(engine.random(), 50), draws(expected, 50));
}

TEST(RandomTest, AnIntegerRangeIncludesItsMinimumAndExcludesItsMaximum) {
    struct Case {
        const char* name;
        int min, max;
        int lowest, highest;  // the extremes that must appear in many draws
    };
    const Case cases[] = {
        {"one value", 0, 1, 0, 0},
        {"two values", 0, 2, 0, 1},
        {"around zero", -3, 3, -3, 2},
        {"the 32 pictures", 1, 33, 1, 32},
        {"empty range gives the minimum", 5, 5, 5, 5},
        {"reversed range gives the minimum", 5, 2, 5, 5},
    };
    Random random(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<int> seen;
        // With 5000 draws over at most 32 values, missing one is practically impossible for a
        // sound generator.
        for (int i = 0; i < 5000; ++i) seen.insert(random.range(c.min, c.max));
        EXPECT_EQ(*seen.begin(), c.lowest);
        EXPECT_EQ(*seen.rbegin(), c.highest);
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.highest - c.lowest + 1)) << "every value in between too";
    }
}

TEST(RandomTest, TheWidestIntegerRangeStaysInBounds) {
    Random random(3);
    // The width of this range is 2^32 - 1, which overflows an int if computed as max - min.
    for (int i = 0; i < 1000; ++i) EXPECT_LT(random.range(INT_MIN, INT_MAX), INT_MAX);
}

TEST(RandomTest, AFloatRangeStaysWithinItsBounds) {
    Random random(5);
    for (int i = 0; i < 5000; ++i) {
        const float value = random.range(-1.5f, 2.5f);
        ASSERT_GE(value, -1.5f);
        ASSERT_LE(value, 2.5f);
    }
    EXPECT_EQ(random.range(2.0f, 2.0f), 2.0f);
    // A reversed range gives its first argument, as with integers.
    EXPECT_EQ(random.range(3.0f, 1.0f), 3.0f);
}

}  // namespace
