/*
 * Runs the generator stage for deep chunks on hand-made chunks and checks the cells it writes. The
 * fixture fills a chunk with stone, cuts air cells into it, passes it through the stage and scans
 * it for crystals. With that the tests pin the ringwoodite levels, the cells and sides a crystal
 * may take, and how often each kind turns up under one fixed seed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "World/Chunk.h"
#include "core/Side.h"
#include "support/WorldgenFixtures.h"
#include "worldgen/MantleGenerator.h"
#include "worldgen/SurvivalWorldGenerator.h"

namespace {

class MantleGeneratorTest : public ::testing::Test {
protected:
    int id(const std::string& name) const { return world.getBlockId(name); }

    // A chunk of stone with air at the given cells, run through the stage.
    std::unique_ptr<Chunk> rockWithHoles(glm::ivec3 origin, const std::vector<glm::ivec3>& holes) {
        auto chunk = std::make_unique<Chunk>(nullptr, origin);
        chunk->prefill(id("main:stone"), 0);
        // Holes are chunk-local cells from 0 to 15, while the origin is in world blocks and sets
        // the depth the stage sees.
        for (glm::ivec3 hole : holes) chunk->setBlockAndMeta(hole, 0, 0);
        mantle.generate(*chunk);
        return chunk;
    }

    // The crystals of the chunk: position and block and meta.
    std::vector<std::pair<glm::ivec3, std::pair<int, uint8_t>>> crystals(const Chunk& chunk) {
        std::set<int> kinds = {id("main:quartzCrystal"), id("main:emeraldCrystal"), id("main:lapisCrystal")};
        std::vector<std::pair<glm::ivec3, std::pair<int, uint8_t>>> found;
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    auto cell = chunk.getBlockAndMeta({x, y, z});
                    if (kinds.count(cell.first)) found.push_back({{x, y, z}, cell});
                }
        return found;
    }

    testutil::TableWorld world;
    // Built from the world above and used by the stage below, so these three members must stay in
    // this order.
    SurvivalWorldGenerator generator{world, 42};
    MantleGenerator mantle{generator};
};

TEST_F(MantleGeneratorTest, TheLayerAtMinus128IsThreeLevelsOfRingwoodite) {
    // No stone is filled in here, so the ringwoodite found is the stage's own. The steps of 5 and
    // 3 still reach both edges, 0 and 15.
    Chunk chunk(nullptr, {-64, 32, -128});
    mantle.generate(chunk);
    for (int z = 0; z < 16; ++z)
        for (int y = 0; y < 16; y += 5)
            for (int x = 0; x < 16; x += 3)
                EXPECT_EQ(chunk.getBlockAndMeta({x, y, z}),
                          (std::pair<int, uint8_t>(z < 3 ? id("main:ringwoodite") : 0, 0)))
                    << x << ", " << y << ", " << z;
    // Chunks above the layer are not the stage's.
    auto above = rockWithHoles({0, 0, -112}, {{5, 5, 5}});
    EXPECT_TRUE(crystals(*above).empty());
    EXPECT_EQ(above->getBlockAndMeta({5, 5, 5}).first, 0);
}

TEST_F(MantleGeneratorTest, ACrystalRestsOnRockInAFreeCell) {
    const struct {
        std::vector<glm::ivec3> holes;
        std::vector<glm::ivec3> places; // where the crystal may go; empty: none
        std::set<int> sides;            // the sides it may rest on
    } cases[] = {
        {{}, {}, {}},                                     // solid rock
        {{{14, 14, 14}}, {{14, 14, 14}}, {0, 1, 2, 3, 4, 5}},
        {{{15, 15, 15}}, {}, {}},                         // the last level, row and column are not scanned
        {{{0, 0, 0}}, {{0, 0, 0}}, {1, 3, 5}},            // sides leaving the chunk do not count
        {{{3, 4, 5}, {4, 4, 5}}, {{3, 4, 5}, {4, 4, 5}}, {0, 1, 2, 3, 4, 5}},
    };
    // The first origin is the chunk right under the layer (-128 - 16 = -144); the others go
    // deeper.
    for (int32_t oz : {-144, -160, -1024}) {
        for (const auto& c : cases) {
            auto chunk = rockWithHoles({16, -32, oz}, c.holes);
            auto found = crystals(*chunk);
            SCOPED_TRACE(testing::Message() << "z " << oz << " holes " << c.holes.size());
            if (c.places.empty()) {
                EXPECT_TRUE(found.empty());
                continue;
            }
            // Exactly one crystal, even with two free cells. In the pair at x 3 and 4 each cell
            // has one side open to the other, but between them all six sides remain possible.
            ASSERT_EQ(found.size(), 1u);
            auto [cell, block] = found[0];
            EXPECT_NE(std::find(c.places.begin(), c.places.end(), cell), c.places.end());
            EXPECT_TRUE(c.sides.count(block.second)) << int(block.second);
            // The side it rests on holds rock.
            glm::ivec3 rest = cell + glm::ivec3(Side(block.second).out());
            EXPECT_EQ(chunk->getBlockAndMeta(rest).first, id("main:stone"));
        }
    }
}

TEST_F(MantleGeneratorTest, EveryCrystalKindAppears) {
    std::map<int, int> counts;
    // Forty chunks with one hole each give one crystal apiece, so the counts add up to 40.
    for (int32_t x = 0; x < 16 * 40; x += 16) {
        auto chunk = rockWithHoles({x, 0, -144}, {{7, 7, 7}});
        auto found = crystals(*chunk);
        ASSERT_EQ(found.size(), 1u);
        ++counts[found[0].second.first];
    }
    EXPECT_GT(counts[id("main:quartzCrystal")], 0);
    // Whole-number division: with 10 quartz crystals, at least 4 emerald ones are needed.
    EXPECT_GT(counts[id("main:emeraldCrystal")], counts[id("main:quartzCrystal")] / 3);
    EXPECT_GT(counts[id("main:lapisCrystal")], counts[id("main:quartzCrystal")]);
}

} // namespace
