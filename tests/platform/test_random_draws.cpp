// The game's own draws from standard engines: inside their bounds at the engines' extremes, every
// value reachable, and the same numbers for the same seed (fixed here: every library must agree).
#include "platform/Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <set>

namespace {

// An engine that gives what it is told, to reach the extremes.
template <class T, T Min, T Max> struct FixedEngine {
    using result_type = T;
    static constexpr T min() { return Min; }
    static constexpr T max() { return Max; }
    T next = Min;
    T operator()() { return next; }
};

template <class Engine> void ExpectInsideAtTheExtremes() {
    Engine e;
    for (auto value : {Engine::min(), Engine::max()}) {
        e.next = value;
        SCOPED_TRACE(testing::Message() << "engine gives " << value);
        const double u = cp::UnitDraw(e);
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
        EXPECT_GE(cp::UniformInt(e, 3, 7), 3);
        EXPECT_LE(cp::UniformInt(e, 3, 7), 7);
        EXPECT_LE(cp::UniformInt(e, std::size_t(0), std::size_t(999)), 999u);
        EXPECT_GE(cp::UniformFloat(e, -0.45f, 0.45f), -0.45f);
        EXPECT_LT(cp::UniformFloat(e, -0.45f, 0.45f), 0.45f);
    }
    e.next = Engine::min();
    EXPECT_EQ(cp::UniformInt(e, 3, 7), 3);
    EXPECT_TRUE(cp::Chance(e, 0.01));
    e.next = Engine::max();
    EXPECT_EQ(cp::UniformInt(e, 3, 7), 7);
    EXPECT_FALSE(cp::Chance(e, 0.99));
}

TEST(RandomDraws, StayInsideTheirBoundsAtTheEnginesExtremes) {
    ExpectInsideAtTheExtremes<FixedEngine<uint32_t, 0, 0xFFFFFFFFu>>();            // mt19937
    ExpectInsideAtTheExtremes<FixedEngine<uint_fast32_t, 1, 2147483646>>();        // minstd_rand
    ExpectInsideAtTheExtremes<FixedEngine<uint64_t, 0, ~uint64_t(0)>>();           // mt19937_64
}

TEST(RandomDraws, ReachEveryWholeNumberOfTheirRange) {
    std::minstd_rand small(5);
    std::mt19937_64 large(5);
    std::set<int> fromSmall, fromLarge;
    for (int i = 0; i < 2000; ++i) {
        fromSmall.insert(cp::UniformInt(small, -2, 9));
        fromLarge.insert(cp::UniformInt(large, -2, 9));
    }
    EXPECT_EQ(fromSmall.size(), 12u);
    EXPECT_EQ(fromLarge.size(), 12u);
    EXPECT_EQ(*fromSmall.begin(), -2);
    EXPECT_EQ(*fromSmall.rbegin(), 9);
    // The widest range: no overflow on the way (the sanitizer build would say so).
    const int wide = cp::UniformInt(large, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    EXPECT_GE(wide, std::numeric_limits<int>::min());
    EXPECT_EQ(cp::UniformInt(small, 4, 4), 4);
    EXPECT_EQ(cp::UniformInt(small, 4, 1), 4);
}

TEST(RandomDraws, GiveTheSameNumbersForTheSameSeedOnEveryLibrary) {
    // Worked out once; a standard library whose draws differ would play another game.
    std::mt19937 engine(1);
    cp::Random random(1);
    EXPECT_EQ(cp::UniformInt(engine, 0, 999), 417);
    EXPECT_EQ(random.Range(0, 1000), 417);
    std::mt19937_64 big(1);
    EXPECT_EQ(cp::UniformInt(big, 0, 999), 133);
    std::minstd_rand particles(12345);
    EXPECT_FLOAT_EQ(cp::UniformFloat(particles, -1.f, 1.f), -0.44501976f);
}

} // namespace
