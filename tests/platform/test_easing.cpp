/*
 * Pins the easing curves by their end points, by a table of known values and by the symmetry of
 * the two elastic curves, and checks that each listed curve's name leads back to it.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "platform/Easing.h"

using namespace cp;

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOneAndIsNamed) {
    for (Ease e : {Ease::Linear, Ease::EaseOutSine, Ease::EaseOutBounce, Ease::EaseOutBack, Ease::EaseInElastic, Ease::EaseOutElastic}) {
        EXPECT_NEAR(Evaluate(e, 0), 0, 1e-6) << EaseName(e);
        EXPECT_NEAR(Evaluate(e, 1), 1, 1e-6) << EaseName(e);
        EXPECT_EQ(EaseFromName(EaseName(e)), e);
    }
    // An unknown name gives an empty result, not some default curve.
    EXPECT_FALSE(EaseFromName("easeInOutQuint"));
}

TEST(Easing, KnownValues) {
    struct Case { Ease e; float t, v; };
    const Case cases[] = {
        {Ease::Linear, 0.25f, 0.25f},
        {Ease::EaseOutSine, 0.5f, 0.70710678f},
        {Ease::EaseOutBounce, 1 / 2.75f, 1.0f},         // first breakpoint touches the end
        {Ease::EaseOutBounce, 2 / 2.75f, 1.0f},
        {Ease::EaseOutBounce, 1.5f / 2.75f, 0.75f},     // bottom of the first bounce
        {Ease::EaseOutBack, 0.5f, 1.0876975f},          // overshoot with 1.70158
        {Ease::EaseOutElastic, 0.075f, 1.0f},           // a quarter period in: the phase shift
        {Ease::EaseOutElastic, 0.15f, 1.0f + 0.25f},    // 2^-1.5 ~ 0.354 * sin(pi/2)... see below
    };
    for (const auto& c : cases) {
        // This row's expected value is computed here as 1 + 2^-1.5, about 1.354, and the v in the
        // table is not read for it.
        if (c.e == Ease::EaseOutElastic && c.t == 0.15f) {
            EXPECT_NEAR(Evaluate(c.e, c.t), 1.0f + std::pow(2.0f, -1.5f), 1e-5);
            continue;
        }
        EXPECT_NEAR(Evaluate(c.e, c.t), c.v, 1e-5) << EaseName(c.e) << " at " << c.t;
    }
}

TEST(Easing, ElasticCurvesMirrorEachOther) {
    // The steps stay between the ends, which the first test covers.
    for (float t = 0.05f; t < 1; t += 0.05f)
        EXPECT_NEAR(Evaluate(Ease::EaseInElastic, t), 1 - Evaluate(Ease::EaseOutElastic, 1 - t), 1e-5) << t;
}
