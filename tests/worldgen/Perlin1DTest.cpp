// Golden values in this file were computed independently of this code by
// tests/worldgen/noise_golden.py: the formulas evaluated in Python with every
// step rounded to single precision, node values from hashlib.sha256.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "worldgen/FractalNoise1D.h"
#include "worldgen/Perlin1D.h"

namespace {

constexpr float perlin1DTolerance = 2e-6f;

TEST(Perlin1DTest, ControlPointsAndSamplesMatchTheGoldenValues) {
    Perlin1D perlin(GeneratorNode(7));
    const struct {
        uint64_t i;
        float value;
    } points[] = {
        {0ULL, 0.706881046f},
        {1ULL, -0.327262402f},
        {2ULL, 0.612640381f},
        {1000ULL, 0.251383305f},
    };
    for (const auto& point : points) EXPECT_FLOAT_EQ(perlin.getControlPoint(point.i), point.value) << point.i;

    const struct {
        uint64_t i;
        float x;
        float value;
    } samples[] = {
        {0ULL, 0.25f, 0.133019373f},
        {0ULL, 0.5f, 0.0949046612f},
        {5ULL, 0.75f, -0.170550361f},
        {123456789ULL, 0.100000001f, 0.084551096f},
        {18446744073709551614ULL, 0.899999976f, -0.0525448918f},
    };
    for (const auto& sample : samples)
        EXPECT_NEAR(perlin.sample(sample.i, sample.x), sample.value, perlin1DTolerance) << sample.i << " " << sample.x;
}

TEST(Perlin1DTest, NoiseVanishesAtEveryLatticePoint) {
    Perlin1D perlin(GeneratorNode(123));
    for (uint64_t i : {0ULL, 1ULL, 77ULL, 1ULL << 40, ~0ULL - 1}) {
        EXPECT_EQ(perlin.sample(i, 0.0f), 0.0f) << i;
        // Just left of the next lattice point.
        EXPECT_NEAR(perlin.sample(i, std::nextafter(1.0f, 0.0f)), 0.0f, 1e-6f) << i;
    }
}

TEST(Perlin1DTest, FadeAndLerp) {
    const struct {
        float x, fade;
    } cases[] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {0.25f, 0.103515625f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(Perlin1D::fade(c.x), c.fade) << c.x;
    EXPECT_FLOAT_EQ(Perlin1D::lerp(2.0f, 6.0f, 0.25f), 3.0f);
}

TEST(FractalNoise1DTest, SumsItsLayersOverTheirPeriods) {
    // The temperature layers of the weather drawn from node 99.
    GeneratorNode node(99);
    FractalNoise1D noise;
    noise.addLayer(node(0x74AD1B45F03CE246), 3600, 4);
    noise.addLayer(node(0x7F3B1B45F03CE246), 43200, 7);
    const struct {
        uint64_t t;
        float value;
    } cases[] = {
        {0ULL, 0.0f},
        {1ULL, 0.00059492432f},
        {1800ULL, 0.915976405f},
        {3599ULL, 0.232942253f},
        {3600ULL, 0.232656911f},
        {50000ULL, 1.27398336f},
        {1000000000000ULL, 1.35957468f},
    };
    for (const auto& c : cases) EXPECT_NEAR(noise.sample(c.t), c.value, 4 * perlin1DTolerance) << c.t;
    // A common multiple of both periods is a lattice point of both.
    EXPECT_EQ(noise.sample(43200 * 5), 0.0f);
}

TEST(FractalNoise1DTest, NoLayersOrAPeriodOfOneGiveZero) {
    FractalNoise1D empty;
    EXPECT_EQ(empty.sample(12345), 0.0f);

    FractalNoise1D unit;
    unit.addLayer(GeneratorNode(5), 1, 3);
    for (uint64_t t : {0ULL, 1ULL, 999ULL, ~0ULL}) EXPECT_EQ(unit.sample(t), 0.0f) << t;
}

} // namespace
