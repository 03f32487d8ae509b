#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "World/Chunk.h"
#include "core/SHA256.h"
#include "support/WorldgenFixtures.h"
#include "worldgen/SurvivalWorldGenerator.h"

namespace {

// The survival blocks, with dirt, marble and stone at ids 1 to 3.
std::vector<std::string> table() {
    std::vector<std::string> names = {"main:air", "main:dirt", "main:stoneMarble", "main:stone"};
    for (const std::string& name : SurvivalWorldGenerator::getBlockNames())
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    return names;
}

TEST(SurvivalWorldGeneratorTest, RootsItsTreeAtTheSeedAndResolvesItsBlocks) {
    testutil::TableWorld world(table());
    SurvivalWorldGenerator generator(world, 42);
    EXPECT_EQ(&generator.getWorld(), &world);
    EXPECT_EQ(generator.getNode(), GeneratorNode(42));
    EXPECT_EQ(generator.getStoneId(), 3);
    EXPECT_EQ(generator.getMarbleId(), 2);
    // The weather hangs under its own key of the root (value from
    // tests/worldgen/noise_golden.py).
    EXPECT_EQ(generator.getWeatherGenNode().getSeed(), 0xD3B99D5FDA1CBED6ULL);
}

std::vector<uint8_t> bytesOf(const Chunk& chunk) {
    std::vector<uint8_t> bytes;
    chunk.saveInto(bytes);
    return bytes;
}

// The first 8 bytes of the SHA-256 of the chunk's stored form.
uint64_t hashOf(const std::vector<uint8_t>& bytes) {
    SHA256 hash;
    hash.feed(bytes.data(), bytes.size());
    SHA256::Digest digest;
    hash.digest(digest);
    uint64_t value = 0;
    for (int k = 0; k < 8; ++k) value = value << 8 | digest[k];
    return value;
}

std::vector<uint8_t> generate(SurvivalWorldGenerator& generator, glm::ivec3 origin) {
    Chunk chunk(nullptr, origin);
    generator.generateChunk(chunk);
    return bytesOf(chunk);
}

// Decoration blocks: trees, plants, mushrooms, pebbles and oil.
bool isDecoration(const std::string& name) {
    static const std::set<std::string> plants = {"main:leaves", "main:mapleLeaves", "main:appleFruit",
                                                 "main:oilBlock", "main:tulip", "main:pebble", "main:tallGrass"};
    return plants.count(name) || name.ends_with("Log") || name.ends_with("Mushroom");
}

// Golden figures of sample chunks of seed 42, from the generator itself:
// they hold generated worlds still. Air below the surface is tunnels; one
// chunk lies on the sea floor, one in a marble region, one holds the
// ringwoodite layer and the deepest its crystal; the last ones hold an oak,
// a pine, an apple tree, a cactus and an oil reservoir (whose shapes
// DecorationGeneratorTest checks against an independent computation).
TEST(SurvivalWorldGeneratorTest, SampleChunksOfAFixedSeedStayTheSame) {
    testutil::TableWorld world(table());
    SurvivalWorldGenerator generator(world, 42);
    const std::vector<std::string>& names = world.getBlockTable();
    const struct {
        glm::ivec3 origin;
        int air, water, ores, marble, crystals, decorations;
        uint64_t hash;
    } cases[] = {
        {{0, 0, 0}, 2828, 0, 0, 0, 0, 243, 0xFAABA98952F3B578ULL},
        {{0, 0, -16}, 0, 0, 90, 0, 0, 0, 0x60511DD574B34D1EULL},
        {{208, 48, -16}, 10, 245, 74, 0, 0, 0, 0x0A1CFEB2384696B4ULL},
        {{32, 48, -48}, 840, 0, 140, 0, 0, 0, 0xD8E401FBC56C1B5EULL},
        {{-512, -352, -64}, 0, 0, 0, 4096, 0, 0, 0xF743F25E5D68BF9BULL},
        {{-64, 16, -96}, 19, 0, 150, 0, 0, 0, 0xF95E41796ECBB0C1ULL},
        {{128, -128, -128}, 0, 0, 162, 0, 0, 0, 0x818062FF5A1DB258ULL},
        {{0, 0, -160}, 0, 0, 160, 0, 0, 0, 0xF1E16543488F115AULL},
        {{-512, -512, -208}, 1612, 0, 105, 0, 1, 0, 0x1D604279B48FB13AULL},
        {{-512, -16, 96}, 3530, 0, 0, 0, 0, 174, 0x62ED97F31CCB10D1ULL},
        {{-512, -96, 64}, 2786, 0, 0, 0, 0, 44, 0x33C08B1A81B8139AULL},
        {{16, 16, 0}, 2723, 0, 0, 0, 0, 307, 0x13C1ADC0FC9AA00EULL},
        {{-496, -448, 0}, 3631, 0, 0, 0, 0, 3, 0xB3DF7A383E3D7609ULL},
        {{-480, -304, 0}, 1393, 0, 0, 0, 0, 101, 0x6741834BB1CC5973ULL},
    };
    for (const auto& c : cases) {
        Chunk chunk(nullptr, c.origin);
        generator.generateChunk(chunk);
        int air = 0, water = 0, ores = 0, marble = 0, crystals = 0, decorations = 0;
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const std::string& name = names[chunk.getBlockAndMeta({x, y, z}).first];
                    air += name == "main:air";
                    water += name == "main:waterBlock";
                    ores += name.find("Ore") != std::string::npos;
                    marble += name == "main:stoneMarble";
                    crystals += name.find("Crystal") != std::string::npos;
                    decorations += isDecoration(name);
                }
        SCOPED_TRACE(testing::Message() << c.origin.x << ", " << c.origin.y << ", " << c.origin.z);
        EXPECT_EQ(air, c.air);
        EXPECT_EQ(water, c.water);
        EXPECT_EQ(ores, c.ores);
        EXPECT_EQ(marble, c.marble);
        EXPECT_EQ(crystals, c.crystals);
        EXPECT_EQ(decorations, c.decorations);
        EXPECT_EQ(hashOf(bytesOf(chunk)), c.hash) << std::hex << hashOf(bytesOf(chunk));
    }
}

// The same seed gives the same chunk bytes whatever the number of threads and
// the order in which the chunks are asked for.
TEST(SurvivalWorldGeneratorThreads, ChunksAreTheSameInAnyOrderOnAnyNumberOfThreads) {
    testutil::TableWorld world(table());
    std::vector<glm::ivec3> origins;
    // Across a grid corner in x and y, from the mantle up through the surface
    // and the trees on it.
    for (int32_t x = 240; x <= 272; x += 16)
        for (int32_t y = -16; y <= 16; y += 16)
            for (int32_t z = -176; z <= 48; z += 16) origins.emplace_back(x, y, z);

    SurvivalWorldGenerator reference(world, 1234);
    std::vector<std::vector<uint8_t>> expected;
    int decorations = 0;
    for (glm::ivec3 origin : origins) {
        Chunk chunk(nullptr, origin);
        reference.generateChunk(chunk);
        for (int k = 0; k < Chunk::cellCount; ++k)
            decorations += isDecoration(world.getBlockTable()[chunk.getBlockAndMeta({k & 15, k >> 4 & 15, k >> 8}).first]);
        expected.push_back(bytesOf(chunk));
    }
    EXPECT_GT(decorations, 100);

    for (int threads : {2, 5}) {
        SurvivalWorldGenerator generator(world, 1234);
        std::vector<size_t> order(origins.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::shuffle(order.begin(), order.end(), std::mt19937(threads));
        std::vector<std::vector<uint8_t>> results(origins.size());
        std::atomic<size_t> next{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                for (size_t k = next++; k < order.size(); k = next++) results[order[k]] = generate(generator, origins[order[k]]);
            });
        for (auto& thread : pool) thread.join();
        for (size_t k = 0; k < origins.size(); ++k)
            ASSERT_EQ(results[k], expected[k]) << threads << " threads, chunk " << origins[k].x << ", " << origins[k].y
                                               << ", " << origins[k].z;
    }
}

} // namespace
