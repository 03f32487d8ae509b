/*
 * Checks a 32.32 fixed-point type, one raw step being 2^-32, by comparing its operators with
 * slower 128-bit references. Hand-worked tables pin those references down first, so the random
 * rounds that follow can rely on them. Conversions and text output are tested against literal
 * values. The death tests at the end cover the divisions that have no representable result, where
 * the expected outcome is a logged crash.
 */
#include "core/fixed.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <iomanip>
#include <optional>
#include <random>
#include <sstream>

#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "support/TestUtil.h"

namespace {

using i128 = __int128;

constexpr long long one = 1LL << 32;

fixed raw(long long r) { return fixed::fromRaw(r); }

// The exact product rounded to nearest (tie toward +infinity), in 128 bits.
long long referenceProduct(long long a, long long b) {
    // Adding 2^31, half a step, before the flooring shift sends ties upward: raw 1 × 2^31 becomes
    // 2^32 >> 32 = 1, while raw -1 × 2^31 becomes 0.
    i128 exact = i128(a) * b + (i128(1) << 31);
    // Keeping just the low 64 bits makes overflow wrap modulo 2^64.
    return static_cast<long long>(static_cast<uint64_t>(static_cast<unsigned __int128>(exact >> 32)));
}

// The quotient by the definition, in 128 bits: on the magnitudes, the largest
// raw q whose rounded product with b does not exceed a, found bit by bit, then
// q + 1 when its product comes strictly nearer a. The sign is that of the
// exact quotient. Empty when the result is out of range.
std::optional<long long> referenceQuotient(long long a, long long b) {
    // Settles 0 / 0 before the search below, which divides by the magnitude of b and so needs it
    // nonzero.
    if (a == 0) return 0;
    bool negative = (a < 0) != (b < 0);
    // Widened before negating, since the magnitude of LLONG_MIN does not fit in 64 bits.
    i128 ma = a < 0 ? -i128(a) : i128(a), mb = b < 0 ? -i128(b) : i128(b);
    auto product = [&](i128 q) { return (q * mb + (i128(1) << 31)) >> 32; };
    i128 q = 0;
    // The largest possible quotient, 2^63 over raw 1, stays below 2^96. The product never falls as
    // q grows, so keeping each bit that still fits yields the largest valid q.
    for (int bit = 96; bit >= 0; --bit) {
        i128 trial = q | (i128(1) << bit);
        // The size test must come first: it keeps q * mb within 2^125, where a trial of 2^96 times
        // a large mb would overflow even 128 bits.
        if (trial <= (i128(1) << 125) / mb && product(trial) <= ma) q = trial;
    }
    auto distance = [&](i128 q) { return product(q) > ma ? product(q) - ma : ma - product(q); };
    // For 2 / 3, q = 2863311530 has a product 2 below the dividend and q + 1 one 1 above, so q
    // moves up. The strict comparison leaves q alone on a tie.
    if (distance(q + 1) < distance(q)) ++q;
    if (negative) q = -q;
    // Checked after the sign is applied, because -2^63 is representable and +2^63 is not.
    if (q > LLONG_MAX || q < LLONG_MIN) return std::nullopt;
    return static_cast<long long>(q);
}

std::string text(fixed value) {
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

} // namespace

TEST(FixedTest, ConversionsAndRounding) {
    fixed v(-1.25);
    EXPECT_EQ(v.getRaw(), -5 * (one / 4));
    EXPECT_EQ(v.floor(), fixed(-2));
    EXPECT_EQ(v.ceil(), fixed(-1));
    EXPECT_EQ(v.fract(), fixed(0.75));
    EXPECT_EQ(v.abs(), fixed(1.25));
    // Conversion to an integer drops the fraction toward zero, unlike floor(), which gives -2 for
    // the same value.
    EXPECT_EQ(static_cast<cint<long long>>(v), -1);
    EXPECT_EQ(static_cast<cint<long long>>(fixed(1.75)), 1);
    EXPECT_EQ(static_cast<double>(v), -1.25);
    EXPECT_EQ(fixed(1.75).floor(), fixed(1));
    EXPECT_EQ(fixed(1.75).ceil(), fixed(2));
    EXPECT_EQ(fixed(3).ceil(), fixed(3));

    EXPECT_EQ(fixed(3u).getRaw(), 3 * one);
    EXPECT_EQ(fixed(cint<int>(-3)).getRaw(), -3 * one);
    EXPECT_EQ(fixed(0.1).getRaw(), 429496729); // 0.1 × 2^32 truncated
    EXPECT_NE(fixed(0.1f).getRaw(), fixed(0.1).getRaw()); // single precision keeps 24 bits
    // The nearest float to 0.1 is 13421773 × 2^-27, so its raw value is 13421773 × 32.
    EXPECT_EQ(fixed(0.1f).getRaw(), 429496736);

    EXPECT_EQ((fixed(-8) >> 1), fixed(-4));
    // A shift count of 65 acts as 65 mod 64 = 1.
    EXPECT_EQ((fixed(-8) >> 65), fixed(-4));
    EXPECT_TRUE(raw(LLONG_MAX) < raw(LLONG_MIN)); // order of the wrapped difference
    EXPECT_EQ(raw(LLONG_MAX) + raw(1), raw(LLONG_MIN));
}

TEST(FixedTest, RoundedProduct) {
    struct Case {
        long long a, b, product;
    };
    const Case cases[] = {
        {3 * one / 2, 3 * one / 2, 9 * one / 4}, // 1.5 × 1.5 = 2.25
        {1, one / 2, 1},                         // half a step rounds up
        {-1, one / 2, 0},                        // the tie goes toward +infinity
        {3, one / 2, 2},
        {-3 * one, 2 * one, -6 * one},
        {-one / 2, -one / 2, one / 4},
        {65536 * one, 65536 * one, 0}, // 2^32 wraps
    };
    for (const Case& c : cases) {
        EXPECT_EQ((raw(c.a) * raw(c.b)).getRaw(), c.product) << c.a << " * " << c.b;
        EXPECT_EQ(referenceProduct(c.a, c.b), c.product);
    }
    fixed x = fixed(2);
    x *= fixed(-0.5);
    EXPECT_EQ(x, fixed(-1));

    std::mt19937_64 random(42);
    for (int i = 0; i < 100000; ++i) {
        // The random shift spreads magnitudes from full 64-bit values down to 0 and -1; unshifted
        // draws would almost all be huge.
        long long a = static_cast<long long>(random()) >> (random() % 64);
        long long b = static_cast<long long>(random()) >> (random() % 64);
        ASSERT_EQ((raw(a) * raw(b)).getRaw(), referenceProduct(a, b)) << a << " * " << b;
    }
}

TEST(FixedTest, NearestQuotient) {
    struct Case {
        long long a, b, quotient;
    };
    const Case cases[] = {
        {one, 3 * one, 1431655765},           // 1 / 3, just below a third
        {2 * one, 3 * one, 2863311531},       // 2 / 3, just above two thirds
        {-one, 3 * one, -1431655765},         // symmetric about zero
        {one, -3 * one, -1431655765},
        {-7 * one, -2 * one, 7 * one / 2},
        {7 * one, 2 * one, 7 * one / 2},
        {one, one / 2, 2 * one},
        {0, 0, 0},                                     // 0 / 0 is 0
        {0, 5 * one, 0},
        {2147483646 * one, 3 * one, 715827882 * one}, // in range just below 2^31 / 3
        {LLONG_MAX, one, LLONG_MAX},
        {LLONG_MAX, 2 * one, LLONG_MAX / 2},          // q and q + 1 equally near: the smaller
        {1, LLONG_MAX, 0},
    };
    for (const Case& c : cases) {
        std::optional<long long> reference = referenceQuotient(c.a, c.b);
        ASSERT_TRUE(reference.has_value());
        EXPECT_EQ(*reference, c.quotient) << c.a << " / " << c.b;
        EXPECT_EQ((raw(c.a) / raw(c.b)).getRaw(), c.quotient) << c.a << " / " << c.b;
    }
    EXPECT_EQ(-fixed(1) / fixed(3), -(fixed(1) / fixed(3)));

    std::mt19937_64 random(7);
    int inRange = 0;
    for (int i = 0; i < 100000; ++i) {
        long long a = static_cast<long long>(random()) >> (random() % 64);
        long long b = static_cast<long long>(random()) >> (random() % 64);
        // A zero b does occur, as a positive draw shifted by 63 is 0, and the reference cannot
        // divide by it.
        if (a == LLONG_MIN || b == LLONG_MIN || b == 0) continue;
        std::optional<long long> reference = referenceQuotient(a, b);
        // Out-of-range quotients stop the process, so they must be skipped here and are left to
        // the death tests.
        if (!reference) continue;
        ++inRange;
        ASSERT_EQ((raw(a) / raw(b)).getRaw(), *reference) << a << " / " << b;
    }
    // Guards against the skips above leaving too few pairs compared.
    EXPECT_GT(inRange, 50000);
}

TEST(FixedTest, TextForm) {
    struct Case {
        fixed value;
        int precision;
        const char* text;
    };
    const Case cases[] = {
        {fixed(-1.25), 6, "-1.250000"},
        {fixed(-1.25), 2, "-1.25"},
        {fixed(-1.25), 0, "-1."},
        {fixed(1.5), 6, "1.500000"},
        {raw(1431655765), 6, "0.333333"}, // truncated, never rounded
        {raw(2863311531), 6, "0.666666"},
        {raw(LLONG_MIN), 3, "-2147483648.000"},
        {fixed(), 6, "0.000000"},
    };
    for (const Case& c : cases) {
        std::ostringstream stream;
        stream << std::setprecision(c.precision) << c.value;
        EXPECT_EQ(stream.str(), c.text);
    }
    // The base applies to the fraction too: 26 is 1a, and one half is .8 in base 16.
    EXPECT_EQ(formatString("$+$+", std::hex, fixed(26.5)), "1a.800000");
    EXPECT_EQ(formatString("[$+$+]", std::setw(4), fixed(1.5)), "[   1.500000]"); // width pads the first piece
    EXPECT_EQ(formatString("$+", glm::vec<3, fixed>(0, 0, 0)), "(0.000000, 0.000000, 0.000000)");
    EXPECT_EQ(text(fixed(2) / fixed(3)), "0.666666");
}

namespace {

// Writes to a volatile are observable, so the compiler cannot drop the divisions whose results are
// otherwise unused.
volatile long long fixedSink;

} // namespace

TEST(FixedDeathTest, DivisionByZeroStops) {
    EXPECT_NE(testutil::crashLogOf([] { fixedSink = (fixed(1) / fixed(0)).getRaw(); })
                  .find("[CRASH] Math error: division of 1.000000 by zero\n"),
              std::string::npos);
}

TEST(FixedDeathTest, QuotientOutOfRangeStops) {
    // The quotient would be 4294967294, beyond the upper limit just under 2^31.
    EXPECT_NE(testutil::crashLogOf([] { fixedSink = (fixed(INT_MAX) / fixed(0.5)).getRaw(); })
                  .find("[CRASH] Math error: 2147483647.000000 / 0.500000 is too big to represent\n"),
              std::string::npos);
    // The divisor is 2^-32, which truncates to 0.000000 in the message yet is not zero; the
    // quotient of -2^33 lies below -2^31.
    EXPECT_NE(testutil::crashLogOf([] { fixedSink = (fixed(-2) / raw(1)).getRaw(); })
                  .find("[CRASH] Math error: -2.000000 / 0.000000 is too big to represent\n"),
              std::string::npos);
}
