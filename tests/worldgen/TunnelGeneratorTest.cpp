/*
 * Checks how tunnels are decoded, carved into region grids of 256 cells a side and applied to
 * chunks. The tests that need a generator build it on a table world with a fixed seed, so their
 * results repeat from run to run. Some expectations are worked out apart from the generator: a
 * literal table, a plain distance test, a seed derived a second time. Others compare two routes to
 * the same cells: single questions against whole grids, carved chunks against isInsideTunnel,
 * threads against a serial run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include <glm/common.hpp>

#include "World/Chunk.h"
#include "support/WorldgenFixtures.h"
#include "worldgen/SurvivalWorldGenerator.h"
#include "worldgen/TerrainGenerator.h"
#include "worldgen/TunnelGenerator.h"

namespace {

using Segment = TunnelGenerator::TunnelSegment;

TEST(TunnelGeneratorTest, SegmentsAreDecodedFromTheWholeShiftedValue) {
    // Segment k is read from the value shifted right by 8 * k bits, and its radius is 4 plus that
    // number mod 6. So 0xFF gives segment 0 the radius 4 + 255 mod 6 = 7, while segment 1 reads 0
    // and gets 4.
    const struct {
        uint64_t value;
        int k;
        double radius, dx, dy, dz;
    } cases[] = {
        {0, 0, 4, 1, 0, 0},
        {0, 7, 4, 1, 0, 0},
        {0xFF, 0, 7, -1, -1, 0},
        {0xFF, 1, 4, 1, 0, 0},
        // Segment 0 reads 0x700 whole (1792 mod 6 = 4), not only its low byte.
        {0x700, 0, 8, 1, 0, 0},
        {0x700, 1, 5, 1, 0, 0},
        {0x08, 0, 6, -1, 0, 0},
        {0x10, 0, 8, 0, 1, 0},
        {0x18, 0, 4, 0, -1, 0},
        {0x20, 0, 6, 0, 0, 1},
        {0x28, 0, 8, 0, 0, -1},
        {0x3000000000000000ULL, 7, 4, 1, 1, 0},
    };
    for (const auto& c : cases) {
        Segment segments[8];
        TunnelGenerator::decodeSegments(segments, c.value);
        const Segment& s = segments[c.k];
        EXPECT_EQ(s.radius, c.radius) << std::hex << c.value << " segment " << c.k;
        EXPECT_EQ(glm::dvec3(s.dx, s.dy, s.dz), glm::dvec3(c.dx, c.dy, c.dz)) << std::hex << c.value << " segment " << c.k;
    }
}

TEST(TunnelGeneratorTest, SpheresSetExactlyTheCellsWithinTheirRadiusInsideTheGrid) {
    const struct {
        glm::dvec3 centre;
        double radius;
    } cases[] = {
        {{10.5, 20.25, 30.75}, 4},
        {{100, 100, 100}, 9},      // integer centre: cells exactly on the sphere count
        {{0.3, 0.2, 255.9}, 6},    // clipped at three faces
        {{-8.9, 50, 50}, 9},       // reaches in from outside
        {{-20, 50, 50}, 9},        // wholly outside
        {{300, 300, 300}, 4},
    };
    for (const auto& c : cases) {
        // A new grid for each case, so that bits of an earlier sphere cannot pass for spill of
        // this one.
        auto grid = std::make_unique<TunnelGenerator::CaveGrid>();
        grid->carveSphere(c.centre, c.radius);
        // The box around the sphere, two cells wider on each side.
        glm::ivec3 lo = glm::clamp(glm::ivec3(glm::floor(c.centre - c.radius)) - 2, 0, 255);
        // Clamping both corners keeps the box from being empty when the sphere lies outside the
        // grid. For centre x = -20 and radius 9 both x bounds become 0, so the nearest face is
        // still searched for stray bits.
        glm::ivec3 hi = glm::clamp(glm::ivec3(glm::floor(c.centre + c.radius)) + 2, 0, 255);
        int set = 0, expected = 0;
        for (int z = lo.z; z <= hi.z; ++z)
            for (int y = lo.y; y <= hi.y; ++y)
                for (int x = lo.x; x <= hi.x; ++x) {
                    // The boundary counts as inside. From (100, 100, 100) the offset (1, 4, 8) has
                    // the squared length 1 + 16 + 64 = 81, so its distance is exactly 9 and the
                    // cell must be set.
                    bool inside = std::sqrt((x - c.centre.x) * (x - c.centre.x) + (y - c.centre.y) * (y - c.centre.y) +
                                            (z - c.centre.z) * (z - c.centre.z)) <= c.radius;
                    bool bit = grid->get({x, y, z});
                    set += bit;
                    expected += inside;
                    ASSERT_EQ(bit, inside) << c.centre.x << ": " << x << ", " << y << ", " << z;
                }
        EXPECT_EQ(set, expected);
        if (c.centre.x == 100) {
            EXPECT_EQ(set, 3071); // the lattice points within 9 of a lattice point
        }
    }
    auto grid = std::make_unique<TunnelGenerator::CaveGrid>();
    // The highest coordinate on all three axes, and so the far end of the grid's addressing;
    // writing false must undo the earlier true.
    grid->set({255, 255, 255}, true);
    EXPECT_TRUE(grid->get({255, 255, 255}));
    grid->set({255, 255, 255}, false);
    EXPECT_FALSE(grid->get({255, 255, 255}));
}

TEST(TunnelGeneratorTest, OnlyRegionsBelowSeaLevelStartTunnels) {
    testutil::TableWorld world;
    SurvivalWorldGenerator generator(world, 42);
    TunnelGenerator& tunnels = generator.getTunnels();
    // The node is derived here a second time, from the same root, so that the expected count does
    // not come from computeTunnelsAt itself.
    GeneratorNode node = generator.getNode()(0x9AFD3B72B3555719);
    for (glm::ivec3 region : {glm::ivec3(0, 0, -256), glm::ivec3(-256, 512, -512), glm::ivec3(256, -256, -256),
                              glm::ivec3(0, 0, 0), glm::ivec3(0, 0, 256), glm::ivec3(-256, 0, 0)}) {
        std::vector<TunnelGenerator::Tunnel> list;
        // Any position of the region names it.
        tunnels.computeTunnelsAt(list, region + glm::ivec3(17, 200, 255));
        SCOPED_TRACE(testing::Message() << region.x << ", " << region.y << ", " << region.z);
        if (region.z >= 0) {
            EXPECT_TRUE(list.empty());
            continue;
        }
        // Both coordinates go through uint32_t before they are packed. Widened directly, y = -256
        // would be sign-extended to 0xFFFFFFFFFFFFFF00 and its high bits would wipe out x in the
        // OR. The mask then leaves a count from 0 to 127.
        uint64_t count = node(static_cast<uint64_t>(static_cast<uint32_t>(region.x)) << 32 |
                              static_cast<uint32_t>(region.y))(static_cast<uint32_t>(region.z))
                             .getSeed() &
                         0x7F;
        EXPECT_EQ(list.size(), count);
        for (const auto& tunnel : list) {
            EXPECT_GE(tunnel.x, region.x);
            EXPECT_LT(tunnel.x, region.x + 256);
            EXPECT_GE(tunnel.y, region.y);
            EXPECT_LT(tunnel.y, region.y + 256);
            EXPECT_GE(tunnel.z, region.z);
            EXPECT_LT(tunnel.z, region.z + 256);
            EXPECT_GE(tunnel.segmentCount, 64);
            EXPECT_LE(tunnel.segmentCount, 109);
            // Tunnels set out level: the horizontal direction has length 1 up to rounding, hence
            // the tolerance, while dz is compared exactly.
            EXPECT_NEAR(std::hypot(tunnel.dx, tunnel.dy), 1, 1e-12);
            EXPECT_EQ(tunnel.dz, 0);
            for (int s = 0; s < tunnel.segmentCount; ++s) {
                // A radius of 4 plus a remainder mod 6 stays within 4 to 9, the range checked
                // here.
                EXPECT_GE(tunnel.segments[s].radius, 4);
                EXPECT_LE(tunnel.segments[s].radius, 9);
            }
        }
    }
}

// The carved cells of a chunk: every cell prefilled with stone, then carved.
std::unique_ptr<Chunk> carved(TunnelGenerator& tunnels, glm::ivec3 origin) {
    // The prefill has to come before generate: callers take a cell that reads block 0 afterwards
    // as one the generator opened, which holds because no cell was 0 before.
    auto chunk = std::make_unique<Chunk>(nullptr, origin);
    chunk->prefill(1, 0);
    tunnels.generate(*chunk);
    return chunk;
}

TEST(TunnelGeneratorTest, ChunksOpenTheCarvedCellsBelowTheirCeiling) {
    testutil::TableWorld world;
    SurvivalWorldGenerator generator(world, 42);
    TunnelGenerator& tunnels = generator.getTunnels();
    TerrainGenerator& terrain = generator.getTerrain();
    // Both counts must end above zero, or the cell-by-cell comparison could pass without meeting
    // an open cell or one held back by the ceiling.
    int opened = 0, keptByCeiling = 0;
    // A column of chunks from deep down through the surface, over a region
    // where tunnels start.
    for (int32_t cx = 0; cx < 256; cx += 16) {
        for (int32_t cy = 0; cy < 256; cy += 64) {
            for (int32_t oz = -64; oz <= 48; oz += 16) {
                auto chunk = carved(tunnels, {cx, cy, oz});
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x) {
                        // The ceiling is the lowest terrain top among the column and its eight
                        // neighbours, capped at 16. Chunks below -16 skip the lookup and keep 16,
                        // which lifts the limit for them.
                        int32_t e = 16;
                        if (oz >= -16)
                            for (int j = -1; j <= 1; ++j)
                                for (int i = -1; i <= 1; ++i) e = std::min(e, terrain.getTopZ(cx + x + i, cy + y + j));
                        for (int k = 0; k < 16; ++k) {
                            glm::ivec3 p(cx + x, cy + y, oz + k);
                            bool bit = tunnels.isInsideTunnel(p);
                            bool open = chunk->getBlockAndMeta({x, y, k}).first == 0;
                            // The ceiling bites when it is 0 or lower: with e = -3 a tunnel cell
                            // at z = -4 opens and one at z = -3 stays stone, whereas with e = 5
                            // even a cell at z = 9 opens. Chunks based at 32 and 48 must stay
                            // closed throughout.
                            bool expected = bit && (e > 0 || p.z < e) && oz <= 16;
                            ASSERT_EQ(open, expected) << p.x << ", " << p.y << ", " << p.z << " ceiling " << e;
                            opened += open;
                            keptByCeiling += bit && !open;
                        }
                    }
            }
        }
    }
    EXPECT_GT(opened, 0);
    EXPECT_GT(keptByCeiling, 0);
}

// A slab of levels carved alone for a single question holds the same bits
// as the slab of the region carved whole, asked before or after.
TEST(TunnelGeneratorTest, ASlabCarvedAloneMatchesTheWholeRegion) {
    testutil::TableWorld world;
    // Two generators with the same seed, because grids already carved by one must not answer the
    // questions put to the other.
    SurvivalWorldGenerator alone(world, 42), whole(world, 42);
    const glm::ivec3 corner(0, 0, -256);
    auto grid = whole.getTunnels().gridAt(corner.x, corner.y, corner.z);
    int carved = 0;
    // The slabs are asked for out of order, from the top one first, so a slab cannot lean on those
    // below it having been carved.
    for (int slab : {15, 3, 9}) {
        for (int k = 0; k < 16; ++k)
            for (int y = 0; y < 256; y += 3)
                for (int x = 0; x < 256; x += 3) {
                    // For slab 3 and k = 5 the local z is 53, which is z = -203 in the world.
                    glm::ivec3 local(x, y, 16 * slab + k);
                    bool bit = alone.getTunnels().isInsideTunnel(corner + local);
                    ASSERT_EQ(bit, grid->get(local)) << local.x << ", " << local.y << ", " << local.z;
                    carved += bit;
                }
    }
    EXPECT_GT(carved, 0);
    // The region carved whole afterwards keeps those slabs and adds the others.
    auto later = alone.getTunnels().gridAt(corner.x, corner.y, corner.z);
    // The stride of 5 in z is less than a slab's 16 levels, so this samples slabs carved by the
    // questions above as well as the ones added later.
    for (int z = 0; z < 256; z += 5)
        for (int y = 1; y < 256; y += 7)
            for (int x = 2; x < 256; x += 7) ASSERT_EQ(later->get({x, y, z}), grid->get({x, y, z}));
}

// The generator keeps the region grids last asked for and no more; one
// asked for after it went is carved again to the same cells.
TEST(TunnelGeneratorTest, OnlyTheGridsLastAskedForAreKept) {
    testutil::TableWorld world;
    SurvivalWorldGenerator generator(world, 42);
    TunnelGenerator& tunnels = generator.getTunnels();
    const glm::ivec3 corner(0, 0, -256);
    // This grid must stay readable after the generator has dropped it, since its cells are
    // compared again at the end.
    auto first = tunnels.gridAt(corner.x, corner.y, corner.z);
    // Regions high above carve nothing: cheap to ask for.
    for (int i = 0; i < int(TunnelGenerator::maxKeptGrids); ++i) {
        // Each i names a different region, so the loop asks for maxKeptGrids new grids, just
        // enough to push out the first one.
        tunnels.gridAt(256 * i, 0, 1024);
        ASSERT_LE(tunnels.getKeptGrids(), TunnelGenerator::maxKeptGrids);
    }
    EXPECT_EQ(tunnels.getKeptGrids(), TunnelGenerator::maxKeptGrids);
    auto again = tunnels.gridAt(corner.x, corner.y, corner.z);
    // While the first grid is alive no other can share its address, so unequal pointers show that
    // this one was carved again rather than found.
    EXPECT_NE(again, first) << "made anew";
    int carved = 0;
    for (int z = 0; z < 256; z += 3)
        for (int y = 0; y < 256; y += 5)
            for (int x = 0; x < 256; x += 5) {
                ASSERT_EQ(again->get({x, y, z}), first->get({x, y, z})) << x << ", " << y << ", " << z;
                carved += first->get({x, y, z});
            }
    EXPECT_GT(carved, 0);
}

TEST(TunnelGeneratorTest, NothingIsCarvedFromZ32Up) {
    testutil::TableWorld world;
    SurvivalWorldGenerator generator(world, 42);
    TunnelGenerator& tunnels = generator.getTunnels();
    auto grid = tunnels.gridAt(0, 0, 0);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // The level 32 is still inside the region based at z = 0, so the limit cuts through a
            // grid; 1000 belongs to a region far above it.
            EXPECT_FALSE(tunnels.isInsideTunnel({x, y, 32}));
            EXPECT_FALSE(tunnels.isInsideTunnel({x, y, 1000}));
        }
    auto chunk = carved(tunnels, {0, 0, 32});
    // One palette entry means the prefilled stone alone: a single opened cell would have added air
    // as a second value.
    EXPECT_EQ(chunk->getPalette().getNumEntries(), 1u);
}

TEST(TunnelGeneratorThreads, ChunksCarvedAtOnceInAnyOrderAreTheSame) {
    testutil::TableWorld world;
    // The first generator works serially and supplies the expected chunks; the second, with the
    // same seed, is the one all four threads use together.
    SurvivalWorldGenerator alone(world, 99), shared(world, 99);
    std::vector<glm::ivec3> origins;
    // Chunks from two neighbouring regions, so that grids are computed while
    // others are read.
    for (int32_t x = 224; x < 288; x += 16)
        for (int32_t z = -272; z < -224; z += 16) origins.emplace_back(x, 32, z);
    std::vector<std::unique_ptr<Chunk>> expected;
    for (glm::ivec3 origin : origins) expected.push_back(carved(alone.getTunnels(), origin));

    // The outer vector gets its full size before any thread starts, and thread t touches
    // results[t] alone, so the results need no lock.
    std::vector<std::vector<std::unique_ptr<Chunk>>> results(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::vector<size_t> order(origins.size());
            for (size_t k = 0; k < order.size(); ++k) order[k] = k;
            // Seeding with the thread's number gives each thread a shuffle of its own.
            std::shuffle(order.begin(), order.end(), std::mt19937(t));
            results[t].resize(origins.size());
            for (size_t k : order) {
                // Stored under the origin's index, not the position in the shuffled order, so that
                // it lines up with expected[k].
                results[t][k] = carved(shared.getTunnels(), origins[k]);
                // The answer is dropped on purpose: the call mixes questions about single cells,
                // which can carve one slab, in among the threads carving whole chunks.
                shared.getTunnels().isInsideTunnel(origins[k] + glm::ivec3(t));
            }
        });
    // All threads must be joined before the results are read.
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t)
        for (size_t k = 0; k < origins.size(); ++k) {
            std::vector<uint8_t> a, b;
            expected[k]->saveInto(a);
            results[t][k]->saveInto(b);
            ASSERT_EQ(a, b) << "thread " << t << " chunk " << k;
        }
}

} // namespace
