/*
 * Checks how ore clusters are based in chunks, grown cell by cell and written into the rock, and
 * which regions become marble instead. The fixture holds a table world and a generator with a
 * fixed seed. A small model, expectedCells, replays the clusters of a chunk and its neighbours in
 * order, and the generated cells must equal it. The last test fills the same chunks from several
 * threads and compares their saved bytes with a serial run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include <glm/vector_relational.hpp>

#include "World/Chunk.h"
#include "support/WorldgenFixtures.h"
#include "worldgen/SurvivalWorldGenerator.h"
#include "worldgen/UndergroundGenerator.h"

namespace {

using Cluster = UndergroundGenerator::Cluster;

class UndergroundGeneratorTest : public ::testing::Test {
protected:
    UndergroundGenerator& underground() { return generator.getUnderground(); }
    int id(const std::string& name) const { return world.getBlockId(name); }

    // The chunk is handed over without a prefill, so whatever rock it holds afterwards was written
    // by generate itself.
    std::unique_ptr<Chunk> generated(glm::ivec3 origin) {
        auto chunk = std::make_unique<Chunk>(nullptr, origin);
        underground().generate(*chunk);
        return chunk;
    }

    // The world must stay declared before the generator: members are built in this order and
    // destroyed in reverse, and the generator is constructed from the world.
    testutil::TableWorld world;
    SurvivalWorldGenerator generator{world, 42};
};

TEST_F(UndergroundGeneratorTest, ClustersGrowLayerByLayerInScanOrder) {
    // Within a layer z varies slowest and x fastest, each from negative to positive. Layer 1
    // therefore starts at (0, 0, -1) and ends at (0, 0, 1), and layer 2 opens with (0, 0, -2).
    const std::vector<glm::ivec3> first = {{0, 0, 0},  {0, 0, -1}, {0, -1, 0}, {-1, 0, 0},
                                           {1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {0, 0, -2}};
    const auto& order = underground().getClaimOrder();
    // An ASSERT, because the next line reads eight elements and would run past the end of a
    // shorter list.
    ASSERT_GE(order.size(), 16u);
    EXPECT_EQ(std::vector<glm::ivec3>(order.begin(), order.begin() + 8), first);
    // No cell twice, and every cell of radius 2 before any further one.
    std::set<std::tuple<int, int, int>> seen;
    int lastLayer = 0;
    for (glm::ivec3 offset : order) {
        EXPECT_TRUE(seen.insert({offset.x, offset.y, offset.z}).second);
        int d2 = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
        // A layer is the distance rounded up: (1, 1, 0) has d2 = 2 and distance 1.41, so it
        // belongs to layer 2 together with (0, 0, -2).
        int layer = static_cast<int>(std::ceil(std::sqrt(double(d2))));
        EXPECT_GE(layer, lastLayer);
        lastLayer = layer;
    }
}

TEST_F(UndergroundGeneratorTest, ChunksBaseTheClustersOfTheOresAllowedAtTheirDepth) {
    const auto& ores = underground().getOres();
    ASSERT_EQ(ores.size(), 12u);
    int diamondsZero = 0, diamondsTwo = 0;
    for (int32_t z : {0, -16, -48, -64, -144, -160}) {
        for (int32_t x = -64; x < 64; x += 16) {
            glm::ivec3 origin(x, 3 * x, z);
            // The vector is new for each chunk because getClustersBasedInChunk appends to what it
            // is given; expectedCells relies on that.
            std::vector<Cluster> clusters;
            underground().getClustersBasedInChunk(origin, clusters);
            for (const auto& ore : ores) {
                int count = 0;
                for (const Cluster& cluster : clusters) {
                    if (cluster.blockId != ore.blockId) continue;
                    // Dirt pockets and copper share no block, so the block tells the row.
                    ++count;
                    EXPECT_GE(cluster.size, ore.minSize);
                    EXPECT_LE(cluster.size, ore.maxSize);
                    for (int axis = 0; axis < 3; ++axis) {
                        // Cluster positions are world coordinates. The base must lie in the chunk,
                        // though the cluster grown from it may reach into a neighbour.
                        EXPECT_GE(cluster.position[axis], origin[axis]);
                        EXPECT_LT(cluster.position[axis], origin[axis] + 16);
                    }
                }
                SCOPED_TRACE(testing::Message() << "ore " << ore.blockId << " at " << x << ", " << z);
                // The limit applies to the chunk's base and includes it: an ore with maxChunkZ =
                // -64 is allowed in the chunk at -64 and absent from the one at -48.
                if (ore.maxChunkZ < z) {
                    EXPECT_EQ(count, 0);
                    continue;
                }
                EXPECT_GE(count, ore.minClusters);
                EXPECT_LE(count, ore.maxClusters);
                // A count of 0 adds one to diamondsZero and a count above 1 adds one to
                // diamondsTwo; a count of exactly 1 adds nothing. Both must end above zero, which
                // shows that the number of clusters really varies.
                if (ore.blockId == id("main:diamondOreX")) (count == 0 ? diamondsZero : diamondsTwo) += count != 1;
            }
        }
    }
    EXPECT_GT(diamondsZero, 0);
    EXPECT_GT(diamondsTwo, 0);
}

// The chunk's cells as the stage must leave them, from the clusters based in
// its 27 neighbours: above z = -64 an ore takes only stone (so the first
// cluster to reach a cell keeps it), below it any cell (so the last does).
std::vector<int> expectedCells(UndergroundGenerator& underground, glm::ivec3 origin, int fill, int stoneId) {
    // One entry for each of the 16 * 16 * 16 cells, indexed by Chunk::cellIndexOf.
    std::vector<int> cells(4096, fill);
    std::vector<Cluster> clusters;
    // The nesting matters, with x outermost and z innermost: clusters are replayed in the order
    // gathered, and that order decides who gets a contested cell.
    for (int a : {-16, 0, 16})
        for (int b : {-16, 0, 16})
            for (int c : {-16, 0, 16}) underground.getClustersBasedInChunk(origin + glm::ivec3(a, b, c), clusters);
    const auto& order = underground.getClaimOrder();
    for (const Cluster& cluster : clusters)
        for (int k = 0; k < cluster.size; ++k) {
            // A cluster of size n claims the first n offsets of the claim order around its
            // position. Those that fall outside this chunk are dropped here, as they belong to a
            // neighbour.
            glm::ivec3 local = cluster.position + order[k] - origin;
            if (glm::any(glm::lessThan(local, glm::ivec3(0))) || glm::any(glm::greaterThan(local, glm::ivec3(15))))
                continue;
            int& cell = cells[Chunk::cellIndexOf(local)];
            // If clusters A and B both claim a stone cell, in that order, A keeps it in the chunk
            // at z = -64, while in the chunk at -80 B overwrites it. The chunk's base decides, not
            // the cell's own z.
            if (origin.z < -64 || cell == stoneId) cell = cluster.blockId;
        }
    return cells;
}

TEST_F(UndergroundGeneratorTest, OresReplaceStoneAboveMinus64AndAnyRockBelow) {
    int stone = id("main:stone");
    int checked = 0;
    for (glm::ivec3 origin : {glm::ivec3(0, 0, -48), glm::ivec3(-32, 16, -64), glm::ivec3(-16, -16, -80),
                              glm::ivec3(512, 0, -160), glm::ivec3(48, -96, -32)}) {
        auto chunk = generated(origin);
        // Marble chunks hold no ore, so the model does not apply to them. The count at the end
        // makes sure that at least three of the five origins were compared.
        if (chunk->getBlockAndMeta({0, 0, 0}).first == id("main:stoneMarble")) continue;
        std::vector<int> expected = expectedCells(underground(), origin, stone, stone);
        int ores = 0;
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    auto [block, meta] = chunk->getBlockAndMeta({x, y, z});
                    ASSERT_EQ(block, expected[Chunk::cellIndexOf({x, y, z})])
                        << origin.x << ", " << origin.y << ", " << origin.z << " cell " << x << ", " << y << ", " << z;
                    EXPECT_EQ(meta, 0);
                    ores += block != stone;
                }
        EXPECT_GT(ores, 0);
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

TEST_F(UndergroundGeneratorTest, TheChunkAtMinus16KeepsItsCellsAndGetsOresInItsStone) {
    int stone = id("main:stone");
    int oresPlaced = 0;
    for (int32_t x = 0; x < 256; x += 16) {
        glm::ivec3 origin(x, -x, -16);
        Chunk chunk(nullptr, origin);
        // Stone below, sand in the upper half, a few cells of air.
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < 16; ++y)
                for (int i = 0; i < 16; ++i)
                    if ((i + y) % 7 != 0) chunk.setBlockAndMeta({i, y, z}, z < 8 ? stone : id("main:sand"), 0);
        // The cells are copied before generate runs, because it changes the chunk in place.
        std::vector<int> before(4096);
        // Unpacks k with x in the low four bits, then y, then z: k = 291 is the cell (3, 2, 1).
        // This has to agree with Chunk::cellIndexOf, as expected[k] is read with the same k below.
        for (int k = 0; k < 4096; ++k) before[k] = chunk.getBlockAndMeta({k & 15, (k >> 4) & 15, k >> 8}).first;
        underground().generate(chunk);
        // A stone cell ends as it would in a chunk of stone alone: which
        // cluster reaches it first does not depend on the other cells.
        std::vector<int> expected = expectedCells(underground(), origin, stone, stone);
        for (int k = 0; k < 4096; ++k) {
            int after = chunk.getBlockAndMeta({k & 15, (k >> 4) & 15, k >> 8}).first;
            // Sand and air must come through unchanged even where a cluster covers them; cells
            // that were stone follow the model.
            ASSERT_EQ(after, before[k] == stone ? expected[k] : before[k]) << x << " cell " << k;
            oresPlaced += before[k] == stone && after != stone;
        }
    }
    EXPECT_GT(oresPlaced, 0);

    // Chunks from z = 0 up are not this stage's.
    auto surface = generated({0, 0, 0});
    // An empty palette shows that nothing was written, not even stone.
    EXPECT_EQ(surface->getPalette().getNumEntries(), 0u);
}

TEST_F(UndergroundGeneratorTest, AFifthOfTheUpperRegionsAreMarbleAndHoldNoOre) {
    int marble = id("main:stoneMarble");
    int marbleChunks = 0, total = 0;
    // Steps of 32 put each of the 40 columns in a region of its own, so every sample is a separate
    // draw.
    for (int32_t x = 0; x < 32 * 40; x += 32) {
        for (int32_t z : {-32, -128, -144}) {
            auto chunk = generated({x, -x, z});
            bool isMarble = chunk->getBlockAndMeta({0, 0, 0}).first == marble;
            // The chunk at -144 lies below the depth where marble occurs. It leaves the loop
            // before total is raised, so it does not dilute the share.
            if (z == -144) {
                EXPECT_FALSE(isMarble);
                continue;
            }
            if (isMarble) {
                ++marbleChunks;
                // Only marble: the palette holds that one value.
                EXPECT_EQ(chunk->getPalette().getNumEntries(), 1u);
                // The whole 32-block region is marble: the chunk beside it too.
                auto neighbour = generated({x + 16, -x + 16, z + 16 == -16 ? z : z + 16});
                // The neighbour is one chunk further in x and y, and in z too unless that would
                // reach -16, where the stage keeps the cells it finds. From z = -128 it is the
                // chunk at -112; from -32 it stays at -32.
                EXPECT_EQ(neighbour->getBlockAndMeta({5, 5, 5}).first, marble);
            }
            ++total;
        }
    }
    // Of the 80 chunks counted a fifth would be 16; the bounds of 8 and 40 leave wide room around
    // that.
    EXPECT_GT(marbleChunks, total / 10);
    EXPECT_LT(marbleChunks, total / 2);
}

TEST(UndergroundGeneratorThreads, ChunksFilledAtOnceInAnyOrderAreTheSame) {
    testutil::TableWorld world;
    SurvivalWorldGenerator alone(world, 5), shared(world, 5);
    std::vector<glm::ivec3> origins;
    // The z range from -112 to -48 takes in chunks on both sides of -64, so both rules for
    // contested cells are exercised.
    for (int32_t x = -32; x < 32; x += 16)
        for (int32_t y = -32; y < 32; y += 16)
            for (int32_t z = -112; z <= -48; z += 16) origins.emplace_back(x, y, z);
    // The chunk and the bytes are local to each call, so the generator is what the threads share.
    auto fill = [](SurvivalWorldGenerator& generator, glm::ivec3 origin) {
        Chunk chunk(nullptr, origin);
        generator.getUnderground().generate(chunk);
        std::vector<uint8_t> bytes;
        chunk.saveInto(bytes);
        return bytes;
    };
    std::vector<std::vector<uint8_t>> expected;
    for (glm::ivec3 origin : origins) expected.push_back(fill(alone, origin));
    // Every slot exists before the threads start. Each thread then assigns to elements of its own
    // row, and no vector is resized while others are running.
    std::vector<std::vector<std::vector<uint8_t>>> results(4, std::vector<std::vector<uint8_t>>(origins.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::vector<size_t> order(origins.size());
            for (size_t k = 0; k < order.size(); ++k) order[k] = k;
            std::shuffle(order.begin(), order.end(), std::mt19937(t + 1));
            // Results go under the origin's index whatever the shuffled order, so a whole row can
            // be compared with expected at once.
            for (size_t k : order) results[t][k] = fill(shared, origins[k]);
        });
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(results[t], expected) << "thread " << t;
}

} // namespace
