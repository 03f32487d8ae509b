// The golden terrain cells below were computed independently of this code by
// tests/worldgen/noise_golden.py.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <thread>
#include <vector>

#include "World/Chunk.h"
#include "core/Bitmap.h"
#include "core/KelmorvaneSession.h"
#include "support/TestUtil.h"
#include "support/WorldgenFixtures.h"
#include "worldgen/SurvivalWorldGenerator.h"
#include "worldgen/TerrainGenerator.h"

namespace {

using Cell = TerrainGenerator::Cell;

// Shares only the block table between helpers and test body. Each test builds its own generator,
// so grids kept by one test can't affect the counts or pointers seen by another.
class TerrainGeneratorTest : public ::testing::Test {
protected:
    int id(const std::string& name) const { return world.getBlockId(name); }

    testutil::TableWorld world;
};

TEST_F(TerrainGeneratorTest, CellsMatchTheIndependentComputation) {
    const struct {
        int32_t x, y, topZ;
        float temperature, humidity, fertility, bumpiness;
    } cases[] = {
        {0, 0, 4, 0.502742171f, 0.502742171f, 0.497664064f, 1.85000002f},
        {100, 200, 8, 0.380927056f, 0.412118256f, 0.361236781f, 1.81892943f},
        {-1, -1, 4, 0.499225318f, 0.495544434f, 0.492469728f, 1.85052907f},
        {-300, 4000, 4, 0.484960377f, 0.479018956f, 0.435084045f, 2.12889719f},
        {12345, -6789, 3, 0.445219189f, 0.478941262f, 0.301180303f, 1.63915515f},
        {255, 256, 3, 0.351112485f, 0.416177422f, 0.496406555f, 1.69727027f},
        {9000, 3000, 4, 0.573392868f, 0.613175511f, 0.698939323f, 1.10997212f},
        {-70000, 70000, -5, 0.486993432f, 0.33033964f, 0.416138649f, 2.25884867f},
    };
    // The golden cells belong to seed 42; another seed needs a new table.
    SurvivalWorldGenerator generator(world, 42);
    TerrainGenerator& terrain = generator.getTerrain();
    for (const auto& c : cases) {
        const Cell& cell = terrain.getCell(c.x, c.y);
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // Heights are whole blocks and must match exactly, both through the cell and through the
        // direct lookup; only the float fields get a tolerance.
        EXPECT_EQ(cell.topZ, c.topZ);
        EXPECT_EQ(terrain.getTopZ(c.x, c.y), c.topZ);
        // Sine and cosine may differ from Python's in the last bit.
        EXPECT_NEAR(cell.temperature, c.temperature, 1e-5);
        EXPECT_NEAR(cell.humidity, c.humidity, 1e-5);
        EXPECT_NEAR(cell.fertility, c.fertility, 1e-5);
        EXPECT_NEAR(cell.bumpiness, c.bumpiness, 1e-5);
        // Vegetation has no golden value, so only its range from 0 to 0.75 is held.
        EXPECT_GE(cell.vegetation, 0.0f);
        EXPECT_LE(cell.vegetation, 0.75f);
    }
}

TEST_F(TerrainGeneratorTest, ErodeBendsEachStepByThePower) {
    // The value is divided by the step and split into whole part and fraction; the fraction's size
    // is raised to the power, gets its sign back and is added to the whole part, and the sum is
    // scaled up again. For 96 with power 2 and step 64: 96 / 64 = 1.5, 0.5 squared is 0.25, and
    // 1.25 * 64 = 80. For 10 with power 0.5 and step 4: 2.5 becomes 2 + 0.7071, times 4 gives
    // 10.828.
    const struct {
        float value, power, step, expected;
    } cases[] = {
        {32, 2, 64, 16},           // half a step, squared
        {-32, 2, 64, -16},         // the fraction keeps its sign
        {96, 2, 64, 80},           // one whole step and a half
        {64, 3, 64, 64},           // a whole step is kept
        {10, 0.5f, 4, 10.8284271f}, // powers below 1 steepen
        {37.5f, 1, 4, 37.5f},      // power 1 changes nothing
        {-1, 0, 4, -4},            // power 0 pushes to the next whole step away from 0
        {0, 0, 4, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(TerrainGenerator::erode(c.value, c.power, c.step, 1 / c.step), c.expected, 1e-4)
            << c.value << " " << c.power << " " << c.step;
}

// Exactly std::modf's split: heights of saved worlds depend on every bit. The values cross zero from
// both sides, lie just off whole steps, reach 2^23 steps where floats hold no fraction, and include a
// fraction whose power underflows to zero, where only the whole part's sign of zero is left.
TEST_F(TerrainGeneratorTest, ErodeSplitsExactlyAsModf) {
    auto reference = [](float value, float power, float step, float inverseStep) {
        float whole;
        float fraction = std::modf(value * inverseStep, &whole);
        // Gives -1, 0 or 1. The 0 matters for whole steps with power 0: pow(0, 0) is 1, and
        // without this factor a value of 0 would move up a full step. NaN also gets 0 here but
        // stays NaN through the whole part.
        float sign = static_cast<float>((fraction > 0) - (fraction < 0));
        return (sign * std::pow(std::fabs(fraction), power) + whole) * step;
    };
    // Just below 2^23 floats lie half a unit apart, so the value built with nextafter is 8388607.5
    // steps of 64, the last one there that still has a fraction.
    const float values[] = {0.0f, -0.0f, 1e-30f, -1e-30f, 0.5f, -0.5f, 63.99999f, -64.00001f, 64, -64,
                            std::nextafter(0x1p23f, 0.0f) * 64, 0x1p23f * 64, -0x1p23f * 64, 0x1p30f, -0x1p31f,
                            3.0e38f, std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    const float powers[] = {0, 0.37f, 1, 2.5f, 4};
    for (float value : values)
        for (float power : powers)
            for (float step : {64.0f, 4.0f}) {
                float expected = reference(value, power, step, 1 / step);
                float actual = TerrainGenerator::erode(value, power, step, 1 / step);
                // Compared as bits because float equality takes 0.0 and -0.0 as the same and never
                // finds NaN equal to itself.
                EXPECT_EQ(std::bit_cast<uint32_t>(actual), std::bit_cast<uint32_t>(expected))
                    << value << " " << power << " " << step << ": " << actual << " vs " << expected;
            }
}

TEST_F(TerrainGeneratorTest, SurfaceRulesChooseTheBlocks) {
    const struct {
        // Neighbouring rows often differ in one or two inputs, which shows what tips the choice.
        // With e1 and e2 both 1.5, topZ 60 gives stone and 70 gives granite; at topZ 60, raising
        // e1 to 3 turns the stone into limestone. On the dry beach, topZ 3 is sand and 4 is
        // already grass.
        int32_t topZ;
        float temperature, humidity, fertility, e1, e2;
        const char *top, *soil, *seaFloor; // null: banded clay
    } cases[] = {
        {10, 0.4f, 0.5f, 0.6f, 1, 1, "main:grass", "main:dirt", "main:clay"},
        {10, 0.4f, 0.35f, 0.2f, 1, 1, "main:dirt", "main:dirt", "main:clay"},       // barren
        {10, 0.4f, 0.45f, 0.2f, 1, 1, "main:clay", "main:clay", "main:clay"},       // barren and wet
        {301, 0.4f, 0.5f, 0.6f, 1, 1, "main:stone", "main:stone", "main:clay"},     // high
        {60, 0.4f, 0.5f, 0.4f, 3, 1.5f, "main:stoneLimestone", "main:stoneLimestone", "main:clay"},
        {130, 0.4f, 0.5f, 0.4f, 3, 1.5f, "main:stone", "main:stone", "main:clay"},  // no limestone from 128
        {60, 0.4f, 0.5f, 0.4f, 1.5f, 1.5f, "main:stone", "main:stone", "main:clay"},
        {60, 0.4f, 0.5f, 0.6f, 3, 1.5f, "main:grass", "main:dirt", "main:clay"},    // fertile mountains
        {60, 0.6f, 0.2f, 0.4f, 3, 1.5f, "main:stoneBasalt", "main:stoneBasalt", "main:clay"},
        {70, 0.4f, 0.5f, 0.4f, 1.5f, 1.5f, "main:stoneGranite", "main:stoneGranite", "main:clay"},
        {70, 0.6f, 0.2f, 0.4f, 1.5f, 1.5f, "main:stoneGranite", "main:stoneGranite", "main:clay"},
        {20, 0.6f, 0.2f, 0.4f, 1, 1, "main:sand", "main:sand", "main:sand"},        // hot and barren
        {40, 0.6f, 0.35f, 0.4f, 1, 1, nullptr, nullptr, nullptr},                  // dunes turn to clay bands
        {40, 0.6f, 0.25f, 0.4f, 1, 1, "main:grass", "main:dirt", "main:clay"},
        {3, 0.4f, 0.25f, 0.6f, 1, 1, "main:sand", "main:sand", "main:sand"},        // dry beach
        {3, 0.4f, 0.35f, 0.6f, 1, 1, "main:grass", "main:dirt", "main:clay"},
        {4, 0.4f, 0.25f, 0.6f, 1, 1, "main:grass", "main:dirt", "main:clay"},
    };
    SurvivalWorldGenerator generator(world, 42);
    for (const auto& c : cases) {
        // The cell is zeroed and filled by hand instead of drawn from noise, so a row can sit
        // right beside a threshold.
        Cell cell{};
        cell.topZ = c.topZ;
        cell.temperature = c.temperature;
        cell.humidity = c.humidity;
        cell.fertility = c.fertility;
        generator.getTerrain().applySurfaceRules(cell, c.e1, c.e2);
        SCOPED_TRACE(testing::Message() << "topZ " << c.topZ << " t " << c.temperature << " h " << c.humidity
                                        << " f " << c.fertility);
        // bandedClay is a marker in the block fields, not the ID of a single block; blockAt turns
        // it into a block according to the level.
        auto expected = [&](const char* name) { return name ? id(name) : TerrainGenerator::bandedClay; };
        EXPECT_EQ(cell.topBlock, expected(c.top));
        EXPECT_EQ(cell.soilBlock, expected(c.soil));
        EXPECT_EQ(cell.seaFloorBlock, expected(c.seaFloor));
        // Water is set under every rule, also for columns that stand above the sea.
        EXPECT_EQ(cell.fluidBlock, id("main:waterBlock"));
    }
}

TEST_F(TerrainGeneratorTest, ColumnsStackStoneSoilSurfaceAndSea) {
    SurvivalWorldGenerator generator(world, 42);
    TerrainGenerator& terrain = generator.getTerrain();
    // Soil and sea floor get different blocks, so the result tells which field of the cell was
    // used.
    auto column = [&](int32_t topZ, int top) {
        Cell cell{};
        cell.topZ = topZ;
        cell.topBlock = top;
        cell.soilBlock = id("main:dirt");
        cell.seaFloorBlock = id("main:clay");
        cell.fluidBlock = id("main:waterBlock");
        return cell;
    };
    using Level = std::pair<int, uint8_t>;
    // Sea water carries meta 255; the other blocks here have meta 0.
    Level water{id("main:waterBlock"), 255}, air{0, 0}, stone{id("main:stone"), 0}, dirt{id("main:dirt"), 0};
    Level grass{id("main:grass"), 0}, clay{id("main:clay"), 0}, sand{id("main:sand"), 0};
    auto band = [&](const char* colour) { return Level{id(std::string("main:") + colour + "Clay"), 0}; };

    const struct {
        // topZ is the level of the top block itself, and the sea fills up to z -1. A column with
        // topZ -1 therefore still ends in its grass with air at 0, while one with topZ -2 ends in
        // the sea floor block with water above it. Soil reaches down only to z 0: with topZ 100
        // there is dirt at 0 and stone at -1.
        int32_t topZ;
        int top;
        int32_t z;
        Level expected;
    } cases[] = {
        {-1, grass.first, -1, grass}, {-1, grass.first, 0, air},    {-1, grass.first, -2, stone},
        {-2, grass.first, -2, clay},  {-2, grass.first, -1, water}, {-2, grass.first, 0, air},
        {-20, grass.first, -5, water}, {-20, grass.first, -21, stone},
        {100, grass.first, 100, grass}, {100, grass.first, 99, dirt}, {100, grass.first, 0, dirt},
        {100, grass.first, -1, stone}, {100, grass.first, 101, air},
        // Banded: sand up to 32, then brown, red and red-orange bands.
        {40, TerrainGenerator::bandedClay, 0, sand}, {40, TerrainGenerator::bandedClay, 32, sand},
        {40, TerrainGenerator::bandedClay, 33, band("brown")}, {40, TerrainGenerator::bandedClay, 35, band("brown")},
        {40, TerrainGenerator::bandedClay, 36, band("red")}, {40, TerrainGenerator::bandedClay, 38, band("red")},
        {40, TerrainGenerator::bandedClay, 39, band("redOrange")},
        {40, TerrainGenerator::bandedClay, 40, band("redOrange")}, {40, TerrainGenerator::bandedClay, -1, stone},
        {60, TerrainGenerator::bandedClay, 50, band("darkBrown")},
        {60, TerrainGenerator::bandedClay, 51, band("brown")},
    };
    for (const auto& c : cases) {
        Cell cell = column(c.topZ, c.top);
        // A banded column carries the marker in all three fields, just as the surface rules set it
        // for the dunes.
        if (c.top == TerrainGenerator::bandedClay) cell.soilBlock = cell.seaFloorBlock = c.top;
        EXPECT_EQ(terrain.blockAt(cell, c.z), c.expected) << "topZ " << c.topZ << " z " << c.z;
    }
}

TEST_F(TerrainGeneratorTest, ChunksHoldTheirColumnsFromMinus16Up) {
    SurvivalWorldGenerator generator(world, 42);
    TerrainGenerator& terrain = generator.getTerrain();
    // Columns across a grid corner, on both sides of zero.
    for (glm::ivec3 origin : {glm::ivec3(-16, -16, -16), glm::ivec3(240, 0, 0), glm::ivec3(-70000, 70000, -16)}) {
        Chunk chunk(nullptr, origin);
        // Calls the terrain stage alone, so no tunnels, ores or plants from the other stages
        // disturb the comparison.
        terrain.generate(chunk);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const Cell& cell = terrain.getCell(origin.x + x, origin.y + y);
                for (int k = 0; k < 16; ++k)
                    ASSERT_EQ(chunk.getBlockAndMeta({x, y, k}), terrain.blockAt(cell, origin.z + k))
                        << origin.x + x << ", " << origin.y + y << ", " << origin.z + k;
            }
    }
    // Deeper chunks are left to the underground stage.
    Chunk deep(nullptr, {0, 0, -32});
    terrain.generate(deep);
    // An empty palette and zero bits per entry mean the stage did not write to the chunk at all,
    // not even air.
    EXPECT_EQ(deep.getPalette().getNumEntries(), 0u);
    EXPECT_EQ(deep.getCells().getBitsPerEntry(), 0u);
}

TEST_F(TerrainGeneratorTest, NegativeColumnsUseTheGridBelowThem) {
    SurvivalWorldGenerator generator(world, 42);
    TerrainGenerator& terrain = generator.getTerrain();
    // Grids are 256 columns wide and start at multiples of 256, rounded down: this one covers -256
    // to -1 on both axes. Rounding towards zero would put column -1 into the grid at 0.
    auto grid = terrain.gridAt(-256, -256);
    // Any column of a grid names the same grid.
    EXPECT_EQ(terrain.gridAt(-1, -200), grid);
    EXPECT_NE(terrain.gridAt(0, -1), grid);
    // Cells are stored row by row as y * 256 + x, counted from the grid's lower corner. Column
    // (-1, -1) is 255 in from it on both axes, so it is the last cell.
    const Cell& last = grid->cells[255 * 256 + 255];
    const Cell read = terrain.getCell(-1, -1);
    EXPECT_EQ(std::memcmp(&read, &last, sizeof read), 0);
    // A grid computed whole gives the cells computed one by one.
    for (glm::ivec2 column : {glm::ivec2(-1, -1), glm::ivec2(-256, -256), glm::ivec2(-129, -3)}) {
        // Left uninitialized on purpose of the check below: the bytes of the whole struct are
        // compared, so computeCells has to fill each field, and a new field or padding it leaves
        // alone would make the result random.
        Cell single;
        terrain.computeCells(column.x, column.y, 1, 1, 1, &single);
        const Cell& cached = terrain.getCell(column.x, column.y);
        EXPECT_EQ(std::memcmp(&single, &cached, sizeof single), 0) << column.x << ", " << column.y;
    }
}

// The generator keeps the grids last asked for and no more; one asked for
// after it went is computed again to the same cells, and a holder of the old
// one keeps it whole.
TEST_F(TerrainGeneratorTest, OnlyTheGridsLastAskedForAreKept) {
    SurvivalWorldGenerator generator(world, 42);
    TerrainGenerator& terrain = generator.getTerrain();
    // Held to the end of the test. While it lives no new grid can get its address, so the pointer
    // comparison below really shows a second grid.
    auto first = terrain.gridAt(0, 0);
    // Asks for as many other grids as may be kept, one more in total than fits, which is just
    // enough to push out the first.
    for (int i = 1; i <= int(TerrainGenerator::maxKeptGrids); ++i) {
        terrain.gridAt(256 * i, -256);
        ASSERT_LE(terrain.getKeptGrids(), TerrainGenerator::maxKeptGrids);
    }
    EXPECT_EQ(terrain.getKeptGrids(), TerrainGenerator::maxKeptGrids);
    auto again = terrain.gridAt(0, 0);
    EXPECT_NE(again, first) << "made anew";
    // sizeof covers all the cells only because cells is an array inside the grid; with a pointer
    // this would compare just a few bytes.
    EXPECT_EQ(std::memcmp(again->cells, first->cells, sizeof first->cells), 0);
    EXPECT_EQ(terrain.getKeptGrids(), TerrainGenerator::maxKeptGrids);
    // Same pointer, so this request was served from the kept grids.
    EXPECT_EQ(terrain.gridAt(0, 0), again) << "the one last asked for stays";
}

// The heights computed alone are those of the full cells: across zero, across
// the 32-bit wrap and in steps larger than a lattice cell.
TEST_F(TerrainGeneratorTest, HeightsAloneAreTheCellsHeights) {
    SurvivalWorldGenerator generator(world, 42);
    const TerrainGenerator& terrain = generator.getTerrain();
    const struct {
        int32_t x0, y0;
        uint32_t step, countX, countY;
    } cases[] = {
        {-300, -20, 1, 300, 5},
        {2147483600, -2147483600, 3, 40, 40},
        {0, 0, 97, 64, 64},
    };
    for (const auto& c : cases) {
        std::vector<Cell> cells(c.countX * c.countY);
        std::vector<int32_t> heights(cells.size());
        terrain.computeCells(c.x0, c.y0, c.step, c.countX, c.countY, cells.data());
        terrain.computeTopZ(c.x0, c.y0, c.step, c.countX, c.countY, heights.data());
        for (size_t k = 0; k < cells.size(); ++k)
            ASSERT_EQ(heights[k], cells[k].topZ) << c.x0 << ", " << c.y0 << " step " << c.step << " sample " << k;
    }
}

// Two generators with the same seed: one is used by all threads at once, the other only by the
// main thread after they are done, and their grids must match byte for byte.
TEST(TerrainGeneratorThreads, GridsComputedAtOnceEqualGridsComputedAlone) {
    testutil::TableWorld world;
    SurvivalWorldGenerator alone(world, 7);
    SurvivalWorldGenerator shared(world, 7);
    // Six threads ask for four grids in different orders, some at once.
    const glm::ivec2 corners[] = {{0, 0}, {256, 0}, {-256, 0}, {0, -256}};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 4; ++k) {
                // Thread 0 goes through corners 0, 1, 2, 3 and thread 1 through 1, 2, 3, 0.
                // Threads 4 and 5 repeat the orders of 0 and 1, so these pairs want the same grid
                // at the same step.
                glm::ivec2 corner = corners[(t + k) % 4];
                shared.getTerrain().gridAt(corner.x, corner.y);
                // The offsets 0 to 5 and 255 to 250 stay inside the grid just asked for, so the
                // lookup runs while other threads add grids.
                shared.getTerrain().getTopZ(corner.x + t, corner.y + 255 - t);
            }
        });
    // The threads use the corners and the shared generator by reference, so they must end before
    // the comparison and before this scope does.
    for (auto& thread : threads) thread.join();
    for (glm::ivec2 corner : corners) {
        auto a = alone.getTerrain().gridAt(corner.x, corner.y);
        auto b = shared.getTerrain().gridAt(corner.x, corner.y);
        ASSERT_EQ(std::memcmp(a->cells, b->cells, sizeof a->cells), 0)
            << corner.x << ", " << corner.y;
    }
}

TEST_F(TerrainGeneratorTest, NoiseImagesAreWrittenWhenAskedFor) {
    testutil::TempDir dir;
    std::filesystem::create_directories(dir.file("dumps"));
    // The images go to dumps under the working directory. Declared after dir, so it is destroyed
    // first, before the directory it points to.
    testutil::ScopedCwd cwd(dir.path());
    envVars.dumpTerrainNoise = true;
    SurvivalWorldGenerator generator(world, 42);
    // The flag matters only while the generator is built. It is global, so it is turned off at
    // once to keep later generators from writing images.
    envVars.dumpTerrainNoise = false;

    for (const char* name : {"terrainNoise", "temperatureNoise", "fertilityNoise", "humidityNoise", "bumpinessNoise",
                             "heightNoise"}) {
        auto image = Bitmap::fromFile(dir.file(std::string("dumps/") + name + ".png"));
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->getSize(), glm::uvec2(512, 512)) << name;
    }
    // Pixel (i, m) shows column (16 i, 16 m).
    auto terrainImage = Bitmap::fromFile(dir.file("dumps/terrainNoise.png"));
    auto heightImage = Bitmap::fromFile(dir.file("dumps/heightNoise.png"));
    // The last pixel stands for column (8176, 3200), near the far edge of the 8192 columns an
    // image spans.
    for (glm::uvec2 pixel : {glm::uvec2(0, 0), glm::uvec2(3, 5), glm::uvec2(511, 200)}) {
        const Cell& cell = generator.getTerrain().getCell(16 * pixel.x, 16 * pixel.y);
        // The expected colours pass through a small bitmap so that they get the same conversion
        // from linear values as the image, and stored colours can be compared exactly.
        Bitmap expected({2, 1});
        expected.setLinearColor({0, 0}, glm::vec4(cell.temperature, cell.fertility, cell.humidity, 1));
        // Height is shown as grey, with 128 blocks as full white: topZ 4 gives 0.03125.
        expected.setLinearColor({1, 0}, glm::vec4(glm::vec3(static_cast<float>(cell.topZ) / 128), 1));
        EXPECT_EQ(terrainImage->getColor(pixel), expected.getColor({0, 0})) << pixel.x << ", " << pixel.y;
        EXPECT_EQ(heightImage->getColor(pixel), expected.getColor({1, 0})) << pixel.x << ", " << pixel.y;
    }
}

} // namespace
