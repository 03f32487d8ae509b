// Golden values in this file were computed independently of this code by
// tests/worldgen/noise_golden.py: the formulas evaluated in Python with every
// step rounded to single precision, node values from hashlib.sha256.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "worldgen/Perlin2D.h"

namespace {

constexpr float perlin2DTolerance = 2e-6f;

TEST(Perlin2DTest, SamplesMatchTheGoldenValues) {
    Perlin2D perlin(GeneratorNode(11));
    const struct {
        int32_t x, y;
        unsigned octave;
        float value;
    } cases[] = {
        {5, 7, 0, -0.254666418f},
        {-1, -1, 0, 0.0425991565f},
        {-33, 100, 0, -0.105782621f},
        {1000, -2000, 3, 0.231572211f},
        {2147483647, -2147483648, 0, -0.0300813597f},
        {17, 33, 6, -0.0167492703f},
        {-5000, 12345, 2, -0.373430163f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(perlin.sample(c.x, c.y, c.octave), c.value, perlin2DTolerance)
            << c.x << " " << c.y << " " << c.octave;
}

TEST(Perlin2DTest, FractalSumsMatchTheGoldenValues) {
    Perlin2D perlin(GeneratorNode(11));
    const struct {
        int32_t x, y;
        float value;
    } cases[] = {
        {5, 7, -0.307781845f},
        {-700, 300, -0.00130961044f},
        {123456, -654321, 0.0788731501f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(perlin.sampleFractal(c.x, c.y, 6, 1.0f, 0.5f), c.value, 4 * perlin2DTolerance) << c.x << " " << c.y;
    EXPECT_EQ(perlin.sampleFractal(5, 7, 0, 1.0f, 0.5f), 0.0f);
}

TEST(Perlin2DTest, LatticeCornersOfEachOctaveAreZero) {
    Perlin2D perlin(GeneratorNode(3));
    for (unsigned octave = 0; octave <= 6; ++octave) {
        int32_t cell = 32 << octave;
        for (int32_t x : {0, 1, -1, 7, -40})
            for (int32_t y : {0, 3, -2})
                EXPECT_EQ(perlin.sample(x * cell, y * cell, octave), 0.0f) << x << " " << y << " " << octave;
    }
}

TEST(Perlin2DTest, NegativeCoordinatesJoinTheCellsBelowSmoothly) {
    // A negative coordinate belongs to the cell below it (x = -1 lies in the
    // cell from -32 with tx = 31/32), so the noise runs on across 0 without a
    // jump; cells taken towards zero would break it there.
    Perlin2D perlin(GeneratorNode(21));
    for (unsigned octave : {0u, 2u}) {
        for (int32_t y : {-70, 5}) {
            float previous = perlin.sample(-200, y, octave);
            for (int32_t x = -199; x <= 200; ++x) {
                float value = perlin.sample(x, y, octave);
                EXPECT_LT(std::fabs(value - previous), 0.2f) << x << " " << y << " " << octave;
                previous = value;
            }
        }
    }
}

TEST(Perlin2DTest, ThreadsWithTheirOwnNoiseSeeTheSameValues) {
    auto draw = [](uint64_t seed) {
        Perlin2D perlin{GeneratorNode(seed)};
        std::vector<float> values;
        for (int32_t x = -64; x < 64; x += 3)
            for (int32_t y = -64; y < 64; y += 5) values.push_back(perlin.sampleFractal(x, y, 6, 1.0f, 0.5f));
        return values;
    };
    std::vector<std::vector<float>> expected;
    for (uint64_t seed = 0; seed < 6; ++seed) expected.push_back(draw(seed));

    std::vector<std::vector<float>> seen(6);
    std::vector<std::thread> threads;
    for (uint64_t seed = 0; seed < 6; ++seed) threads.emplace_back([&, seed] { seen[seed] = draw(seed); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(seen, expected);
}

// Whole areas, sampled without the cache, give exactly the floats of single
// samples: across lattice lines, below zero, across the 32-bit wrap and with
// steps larger and smaller than a lattice cell.
TEST(Perlin2DTest, AreasGiveTheSameFloatsAsSingleSamples) {
    Perlin2D areas(GeneratorNode(11));
    Perlin2D singles(GeneratorNode(11));
    const struct {
        int32_t x0, y0;
        uint32_t step, countX, countY;
        unsigned octave;
    } cases[] = {
        {0, 0, 1, 70, 5, 0},
        {-40, -70, 1, 90, 3, 0},
        {-3, 5, 16, 20, 20, 0},
        {2147483600, -2147483600, 7, 30, 4, 1},
        {-100000, 5000, 1, 33, 2, 6},
        {123, -456, 100, 12, 12, 2},
        {7, -9, 80, 9, 9, 0},    // every position in a cell of its own, with gaps between
        {-50, 60, 33, 15, 3, 0}, // neighbouring cells and gaps mixed
        {5, 5, 1, 1, 1, 3},
    };
    for (const auto& c : cases) {
        std::vector<float> out(c.countX * c.countY);
        areas.sampleArea(c.x0, c.y0, c.step, c.countX, c.countY, c.octave, out.data());
        for (uint32_t j = 0; j < c.countY; ++j)
            for (uint32_t i = 0; i < c.countX; ++i) {
                int32_t x = static_cast<int32_t>(static_cast<uint32_t>(c.x0) + i * c.step);
                int32_t y = static_cast<int32_t>(static_cast<uint32_t>(c.y0) + j * c.step);
                ASSERT_EQ(out[j * c.countX + i], singles.sample(x, y, c.octave)) << x << " " << y << " " << c.octave;
            }
    }
}

} // namespace
