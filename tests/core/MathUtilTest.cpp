/*
 * Pins the math helpers to values that can be worked out by hand, and samples the random ones for
 * their range. The cases share no state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/MathUtil.h"

TEST(MathUtil, SmoothstepAndInterpolation) {
    EXPECT_EQ(smoothstep(0.0f), 0.0f);
    EXPECT_EQ(smoothstep(0.5f), 0.5f);
    EXPECT_EQ(smoothstep(1.0f), 1.0f);
    // This value is 6t^5 - 15t^4 + 10t^3 at t = 0.25; the cubic 3t^2 - 2t^3 would give 0.15625.
    EXPECT_FLOAT_EQ(smoothstep(0.25f), 0.103515625f);

    // Corners, and the middle as the mean of the four.
    EXPECT_FLOAT_EQ(interpolate2D(1, 2, 3, 4, 0, 0), 1);
    EXPECT_FLOAT_EQ(interpolate2D(1, 2, 3, 4, 1, 0), 2);
    EXPECT_FLOAT_EQ(interpolate2D(1, 2, 3, 4, 0, 1), 3);
    EXPECT_FLOAT_EQ(interpolate2D(1, 2, 3, 4, 1, 1), 4);
    EXPECT_FLOAT_EQ(interpolate2D(1, 2, 3, 4, 0.5f, 0.5f), 2.5f);
    // Both value pairs are 0 and 8, so the 0.7 drops out and 8 * 0.25 = 2 remains.
    EXPECT_FLOAT_EQ(interpolate2D(0, 8, 0, 8, 0.25f, 0.7f), 2);
    EXPECT_FLOAT_EQ(interpolate2DSmooth(0, 8, 0, 8, 0.25f, 0.7f), 8 * smoothstep(0.25f));
}

TEST(MathUtil, ExponentialThroughTwoPoints) {
    for (float x : {-1.0f, 0.0f, 0.5f, 2.0f}) EXPECT_NEAR(expWithControlPoints(x, {0, 1}, {1, std::exp(1.0f)}), std::exp(x), 1e-5f * std::exp(x));
    // From 10 to 40 over two units means doubling per unit, hence 20 at x = 3.
    EXPECT_NEAR(expWithControlPoints(3, {2, 10}, {4, 40}), 20, 1e-4f);
}

TEST(MathUtil, UnormFromBits) {
    EXPECT_EQ(unormFromBits(0), 0.0f);
    EXPECT_EQ(unormFromBits(0xFFFFFFFFu), 1.0f - 0x1p-23f);
    EXPECT_EQ(unormFromBits(0x00400000u), 0.5f);
    EXPECT_EQ(unormFromBits(0xFF800000u), 0.0f); // only the low 23 bits count
}

TEST(MathUtil, RandomUnitsStayInRange) {
    for (int i = 0; i < 10000; ++i) {
        float u = randomUnit();
        EXPECT_TRUE(u >= 0.0f && u < 1.0f) << u;
        float s = randomSignedUnit();
        EXPECT_TRUE(s >= -1.0f && s < 1.0f) << s;
    }
}
