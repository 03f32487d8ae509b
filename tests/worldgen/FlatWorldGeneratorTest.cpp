/*
 * Checks that a flat world generator turns a list of named layers and a bottom block into block
 * ids by height. Layers are laid downwards from z = -1, and z = 0 and up is air. The same layout
 * is asked for in three ways: one height at a time, the sixteen levels of a chunk, and whole
 * chunks filled cell by cell. The generators are built on the fixture's world, whose block table
 * turns names into ids.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "World/Chunk.h"
#include "support/WorldgenFixtures.h"
#include "worldgen/FlatWorldGenerator.h"

namespace {

using Layers = std::vector<FlatWorldGenerator::LayerSpec>;

// Each id is the position of its name in the fixture's block table, so the two lists must change
// together.
constexpr int air = 0, grass = 1, dirt = 2, stone = 3, sand = 4, clay = 5;
constexpr int32_t lowest = std::numeric_limits<int32_t>::min();
constexpr int32_t highest = std::numeric_limits<int32_t>::max();

class FlatWorldGeneratorTest : public ::testing::Test {
protected:
    testutil::TableWorld world{{"main:air", "main:grass", "main:dirt", "main:stone", "main:sand", "main:clay"}};
};

// Depth is -1 - z. With one level of grass over three of dirt, z = -1 has depth 0 and is grass,
// depths 1 to 3 (z = -2 to -4) are dirt, and z = -5 starts the bottom block. A layer of thickness
// 0 takes no level.
TEST_F(FlatWorldGeneratorTest, LayersRunDownFromTheSurfaceOverTheBottomBlock) {
    const struct {
        const char* name;
        Layers layers;
        std::vector<std::pair<int32_t, int>> levels;
    } cases[] = {
        {"grass over dirt",
         {{"main:grass", 1}, {"main:dirt", 3}},
         {{highest, air}, {15, air}, {0, air}, {-1, grass}, {-2, dirt}, {-4, dirt}, {-5, stone}, {-1000, stone},
          {lowest, stone}}},
        {"no layers", {}, {{0, air}, {-1, stone}, {-17, stone}, {lowest, stone}}},
        {"layers without levels",
         {{"main:sand", 0}, {"main:grass", 2}, {"main:clay", 0}, {"main:dirt", 1}, {"main:sand", 0}},
         {{-1, grass}, {-2, grass}, {-3, dirt}, {-4, stone}}},
        // The largest thickness the settings allow: no level is expanded, and
        // the deepest height a world has is still inside the layer.
        {"endless layers",
         {{"main:sand", 1}, {"main:dirt", 4294967295u}, {"main:clay", 4294967295u}},
         {{-1, sand}, {-2, dirt}, {-4096, dirt}, {lowest, dirt}}},
    };
    for (const auto& c : cases) {
        FlatWorldGenerator generator(world, c.layers, "main:stone");
        for (const auto& [z, id] : c.levels) EXPECT_EQ(generator.getBlockIdAt(z), id) << c.name << " at z = " << z;
    }
}

TEST_F(FlatWorldGeneratorTest, ChunkLevelsRunFromTheChunkOriginUp) {
    // The layers make 1 + 3 + 13 = 17 levels, one more than a chunk holds, so the sand reaches
    // into the next chunk down.
    FlatWorldGenerator generator(world, {{"main:grass", 1}, {"main:dirt", 3}, {"main:sand", 13}}, "main:stone");
    int levels[16];

    // The chunk just below the surface: local z 0 is depth 15, local z 15 depth 0.
    generator.getChunkLevels(-16, levels);
    EXPECT_EQ(levels[15], grass);
    for (int z = 12; z <= 14; ++z) EXPECT_EQ(levels[z], dirt) << z;
    for (int z = 0; z <= 11; ++z) EXPECT_EQ(levels[z], sand) << z;

    generator.getChunkLevels(-32, levels);
    // Local z 15 is world z -32 + 15 = -17, depth 16: the last level of sand.
    EXPECT_EQ(levels[15], sand);
    for (int z = 0; z <= 14; ++z) EXPECT_EQ(levels[z], stone) << z;

    // The origin highest - 15 is the last one whose sixteen levels still fit in int32_t.
    for (int32_t origin : {0, 16, highest - 15}) {
        generator.getChunkLevels(origin, levels);
        for (int z = 0; z < 16; ++z) EXPECT_EQ(levels[z], air) << origin << " + " << z;
    }
    generator.getChunkLevels(lowest, levels);
    for (int z = 0; z < 16; ++z) EXPECT_EQ(levels[z], stone) << z;
}

// Every cell of a level holds the level's block with meta 0; chunks at and
// above the surface stay as they were made.
TEST_F(FlatWorldGeneratorTest, ChunksAreFilledLevelByLevel) {
    FlatWorldGenerator generator(world, {{"main:grass", 1}, {"main:dirt", 3}}, "main:stone");
    Chunk below(nullptr, {32, -48, -16});
    generator.generateChunk(below);
    for (int z = 0; z < 16; ++z) {
        int expected = z == 15 ? grass : z >= 12 ? dirt : stone;
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(below.getBlockAndMeta({i & 15, i >> 4, z}), (std::pair<int, uint8_t>{expected, 0})) << z;
    }
    Chunk above(nullptr, {0, 0, 0});
    generator.generateChunk(above);
    EXPECT_EQ(above.getPalette().getNumEntries(), 0u);
    EXPECT_EQ(above.getCells().getBitsPerEntry(), 0);

    // A chunk within one layer holds its block in every cell; one within a
    // layer of air stays as it was made.
    Chunk deep(nullptr, {0, 0, -64});
    // This chunk spans z = -64 to -49, well below the four levels of layers.
    generator.generateChunk(deep);
    // The cell number splits into three groups of four bits, so 0 to 4095 visits each cell once.
    for (int cell = 0; cell < 4096; ++cell)
        ASSERT_EQ(deep.getBlockAndMeta({cell & 15, (cell >> 4) & 15, cell >> 8}), (std::pair<int, uint8_t>{stone, 0}));
    FlatWorldGenerator airy(world, {{"main:air", 40}}, "main:dirt");
    Chunk inAir(nullptr, {0, 0, -32});
    airy.generateChunk(inAir);
    EXPECT_EQ(inAir.getPalette().getNumEntries(), 0u);
    EXPECT_EQ(inAir.getBlockAndMeta({3, 4, 5}), (std::pair<int, uint8_t>{air, 0}));
    // The air ends at z = -40, which is local z 8 here: the lower eight levels are dirt and the
    // upper eight stay air.
    Chunk underAir(nullptr, {0, 0, -48});
    airy.generateChunk(underAir);
    for (int z = 0; z < 16; ++z)
        EXPECT_EQ(underAir.getBlockAndMeta({7, 7, z}), (std::pair<int, uint8_t>{z < 8 ? dirt : air, 0})) << z;
}

TEST_F(FlatWorldGeneratorTest, EveryFlatWorldSharesTheWeatherOfSeedZero) {
    FlatWorldGenerator generator(world, {{"main:grass", 1}}, "main:dirt");
    EXPECT_EQ(generator.getWeatherGenNode(), GeneratorNode(0));
}

// The second case has no layers, so the bottom block is the one name that can fail.
TEST_F(FlatWorldGeneratorTest, NamesOutsideTheWorldsBlockTableAreACallerError) {
    EXPECT_THROW((void)FlatWorldGenerator(world, {{"main:lava", 1}}, "main:stone"), std::out_of_range);
    EXPECT_THROW((void)FlatWorldGenerator(world, {}, "main:lava"), std::out_of_range);
}

} // namespace
