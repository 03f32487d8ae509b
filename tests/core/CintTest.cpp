#include "core/cint.h"

#include <gtest/gtest.h>

#include <climits>
#include <glm/vec3.hpp>

#include "core/Format.h"
#include "core/Vec.h"

using ci = cint<int>;
using cll = cint<long long>;

TEST(CintTest, ArithmeticWraps) {
    EXPECT_EQ(ci(INT_MAX) + 1, INT_MIN);
    EXPECT_EQ(ci(INT_MIN) - 1, INT_MAX);
    EXPECT_EQ(ci(INT_MIN) - ci(1), INT_MAX);
    EXPECT_EQ(ci(65536) * 65536, 0);
    EXPECT_EQ(ci(INT_MAX) + 1u, INT_MIN);
    EXPECT_EQ(1 + ci(INT_MAX), INT_MIN);
    EXPECT_EQ(-ci(INT_MIN), INT_MIN);
    EXPECT_EQ(ci(-7) / ci(2), -3);
    EXPECT_EQ(cll(LLONG_MAX) + 1, LLONG_MIN);

    ci c = INT_MAX;
    EXPECT_EQ(c++, INT_MAX);
    EXPECT_EQ(c, INT_MIN);
    EXPECT_EQ(c--, INT_MIN);
    EXPECT_EQ(c, INT_MAX);
    c += 2;
    EXPECT_EQ(c, INT_MIN + 1);
    c -= 3;
    EXPECT_EQ(c, INT_MAX - 1);
}

TEST(CintTest, OrderFollowsTheWrappedDifference) {
    struct Case {
        int a, b;
        bool lt, le, gt, ge;
    };
    const Case cases[] = {
        {5, 7, true, true, false, false},
        {7, 5, false, false, true, true},
        {-3, 2, true, true, false, false},
        {4, 4, false, true, false, true},
        {INT_MAX, INT_MIN, true, true, false, false}, // difference -1 across the wrap
        {INT_MIN, INT_MAX, false, false, true, true},
        {2147483640, -2147483640, true, true, false, false},
        {0, INT_MIN, true, true, false, false}, // exactly 2^31 apart: each is less
        {INT_MIN, 0, true, true, false, false},
    };
    for (const Case& c : cases) {
        ci a = c.a, b = c.b;
        EXPECT_EQ(a < b, c.lt) << c.a << " < " << c.b;
        EXPECT_EQ(a <= b, c.le) << c.a << " <= " << c.b;
        EXPECT_EQ(a > b, c.gt) << c.a << " > " << c.b;
        EXPECT_EQ(a >= b, c.ge) << c.a << " >= " << c.b;
        EXPECT_EQ(a < c.b, c.lt); // the same order against a plain int
        EXPECT_EQ(c.a < b, c.lt);
    }
    EXPECT_TRUE(cll(LLONG_MAX) < cll(LLONG_MIN));
}

TEST(CintTest, LeftmostAndRightmost) {
    struct Case {
        int a, b, left, right;
    };
    const Case cases[] = {
        {5, 7, 5, 7},
        {7, 5, 5, 7},
        {INT_MAX, INT_MIN, INT_MAX, INT_MIN},
        {3, 3, 3, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ci::leftmost(c.a, c.b), c.left);
        EXPECT_EQ(ci::rightmost(c.a, c.b), c.right);
    }
}

TEST(CintTest, ShiftsUseTheLowSixBits) {
    EXPECT_EQ(cll(-8) >> 1, -4);
    EXPECT_EQ(cll(-8) >> 65, -4);
    EXPECT_EQ(cll(1) << 65u, 2);
    EXPECT_EQ(cll(1) << 63u, LLONG_MIN);
    cll v = LLONG_MIN;
    v >>= 63;
    EXPECT_EQ(v, -1);
}

TEST(CintTest, TextForm) {
    EXPECT_EQ(formatString("$+ $+", ci(-12), cll(LLONG_MIN)), "-12 -9223372036854775808");
    EXPECT_EQ(formatString("$+", glm::vec<3, ci>(3, -1, 12)), "(3, -1, 12)");
    EXPECT_EQ(formatString("$+", glm::vec<3, int>(0, 0, 0)), "(0, 0, 0)");
    EXPECT_EQ(formatString("$+", glm::vec<2, unsigned>(4, 5)), "(4, 5)");
    EXPECT_EQ(formatString("$+", glm::vec<2, float>(0.5f, -2.f)), "(0.5, -2)");
}
