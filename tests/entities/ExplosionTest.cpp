// Block explosions on small worlds: the chunks held before the blast, the
// sphere of removed blocks against a direct computation of which cells give
// way, the blocks that survive, radius 0, the radius bound and a blast
// across the wrap-around edge of the coordinates.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <tuple>

#include "World/Chunk.h"
#include "blocks/BlockRegistry.h"
#include "core/Sound.h"
#include "entities/Explosion.h"
#include "support/StructureWorld.h"

namespace explosion_test {

using Position = World::Position;

// A full block of a given hardness.
class HardBlock : public Block {
public:
    HardBlock(std::string name, float hardness) : Block(std::move(name), "", hardness) {}
    void loadBlockSprites(BlockAtlas&, Bitmap&, VoxelSprite&) override {}
    uint32_t getBlockSprite(Position, uint8_t, World&) override { return 0; }
    bool isFullyOpaque() override { return true; }
};

class BlastWorld : public testutil::StructureWorld {
public:
    BlastWorld() : StructureWorld(names()) {}
    static std::vector<std::string> names() {
        testutil::ensureBlock<HardBlock>("test:fluff", 0.0f);
        testutil::ensureBlock<HardBlock>("test:rock", 50.0f);
        testutil::ensureBlock<HardBlock>("test:granite", 200.0f);
        testutil::ensureBlock<HardBlock>("test:core", 1000.0f);
        testutil::ensureBlock<HardBlock>("test:obsidian", 1000.5f);
        return {"test:fluff", "test:rock", "test:granite", "test:core", "test:obsidian"};
    }
    void playSound(Sound& sound, const Position& p, glm::vec3) override { sounds.push_back({&sound, p}); }
    // Puts the block into every cell of the box [low, low + size).
    void fillBox(const Position& low, int size, const std::string& name) {
        for (int z = 0; z < size; ++z)
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    Position p = low + Position(x, y, z);
                    std::shared_ptr<Chunk> chunk = chunkAt(p);
                    chunk->setBlockAndMeta(localOf(p), getBlockId(name), 0);
                }
    }
    std::vector<std::pair<Sound*, Position>> sounds;
};

// The catalogue's blocks (air among them) for the worlds' block tables.
class ExplosionTest : public ::testing::Test {
protected:
    void SetUp() override { blockRegistry.registerAllBlocks(); }
    void TearDown() override { blockRegistry.shutdown(); }
};

TEST_F(ExplosionTest, WaitsForEveryChunkOfItsCubeThenBreaksOnce) {
    BlastWorld world;
    world.holdChunks = true;
    // Radius 3 around z = 14 reaches z = 11 .. 17: chunks z 0 and z 16, and
    // x and y -16 and 0 around x = y = 0.
    Explosion blast(world, {0, 0, 14}, 100.0, 3);
    EXPECT_EQ(blast.getNumChunks(), 8u);
    ASSERT_EQ(world.waiting.size(), 8u);
    std::set<std::tuple<int, int, int>> corners;
    for (const auto& chunk : world.waiting)
        corners.insert({chunk->getPosition().x, chunk->getPosition().y, chunk->getPosition().z});
    EXPECT_TRUE(corners.count({0, 0, 0}) && corners.count({0, 0, 16}) && corners.count({-16, -16, 16}));
    EXPECT_FALSE(blast.isReady());
    // Set off too early it does nothing (and loads nothing further).
    EXPECT_FALSE(blast.explode());
    EXPECT_TRUE(world.sounds.empty());

    for (size_t k = 0; k + 1 < world.waiting.size(); ++k) world.waiting[k]->markLoadingComplete();
    EXPECT_FALSE(blast.isReady());
    world.waiting.back()->markLoadingComplete();
    EXPECT_TRUE(blast.isReady());
    world.holdChunks = false;
    world.put({0, 0, 16}, "test:rock");
    EXPECT_TRUE(blast.explode());
    EXPECT_EQ(world.nameAt({0, 0, 16}), "main:air");
    ASSERT_EQ(world.sounds.size(), 1u);
    EXPECT_EQ(world.sounds[0].first, &Sound::explosion);
    EXPECT_EQ(world.sounds[0].second, Position(0, 0, 14));
}

TEST_F(ExplosionTest, RemovesTheShellWhereDistanceOverRadiusTimesStrengthReachesHardness) {
    BlastWorld world;
    const Position centre(20, 20, 20);
    const int radius = 5;
    const double strength = 100.0;
    // Rock (hardness 50) one block past the sphere on every side, a block of
    // 1000.5 at the rim and one of 0 at the centre.
    world.fillBox(centre - Position(6, 6, 6), 13, "test:rock");
    world.put(centre + Position(0, 0, 5), "test:obsidian");
    world.put(centre, "test:fluff");
    Explosion blast(world, centre, strength, radius);
    ASSERT_TRUE(blast.isReady());
    ASSERT_TRUE(blast.explode());

    int removed = 0;
    for (int z = -6; z <= 6; ++z)
        for (int y = -6; y <= 6; ++y)
            for (int x = -6; x <= 6; ++x) {
                Position p = centre + Position(x, y, z);
                double d = std::sqrt(double(x * x + y * y + z * z));
                double hardness = 50;
                if (x == 0 && y == 0 && z == 5) hardness = 1000.5;
                if (x == 0 && y == 0 && z == 0) hardness = 0;
                bool gone = d <= radius && d / radius * strength >= hardness;
                SCOPED_TRACE(testing::Message() << x << "," << y << "," << z);
                EXPECT_EQ(world.nameAt(p) == "main:air", gone);
                removed += gone;
            }
    // The centre, and the rock from 2.5 blocks out to the rim, but not the
    // block above the rim's hardness.
    EXPECT_GT(removed, 300);
    EXPECT_EQ(world.nameAt(centre + Position(0, 0, 5)), "test:obsidian");
    EXPECT_EQ(world.nameAt(centre + Position(0, 2, 0)), "test:rock");
    EXPECT_EQ(world.nameAt(centre + Position(0, 3, 0)), "main:air");
    // Nothing is dropped.
    EXPECT_EQ(world.getNumEntities(), 0u);
}

TEST_F(ExplosionTest, TheRimMeetsFullStrengthAndNothingBeyondItIsTouched) {
    struct Row {
        const char* name;
        Position offset;
        const char* block;
        bool gone;
    };
    const Row rows[] = {
        {"at the rim with hardness equal to the strength", {16, 0, 0}, "test:core", true},
        {"at the rim with hardness above the strength", {0, -16, 0}, "test:obsidian", false},
        {"just outside the rim", {0, 0, 17}, "test:fluff", false},
        {"on the diagonal just inside", {9, 9, 9}, "test:granite", true},
        {"on the diagonal just outside", {10, 10, 10}, "test:fluff", false},
        {"near the centre, harder than the fraction there", {0, 3, 0}, "test:granite", false},
        {"near the centre, softer than the fraction there", {0, 4, 0}, "test:rock", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BlastWorld world;
        const Position centre(0, 0, 0);
        world.put(centre + row.offset, row.block);
        Explosion blast(world, centre, 1000.0, 16);
        ASSERT_TRUE(blast.explode());
        EXPECT_EQ(world.nameAt(centre + row.offset), row.gone ? "main:air" : row.block);
    }
}

TEST_F(ExplosionTest, RadiusZeroBreaksNothingAndTheRadiusIsBounded) {
    BlastWorld world;
    world.put({0, 0, 0}, "test:fluff");
    Explosion none(world, {0, 0, 0}, 1e9, 0);
    EXPECT_EQ(none.getNumChunks(), 1u);
    ASSERT_TRUE(none.explode());
    EXPECT_EQ(world.nameAt({0, 0, 0}), "test:fluff");

    Explosion negative(world, {0, 0, 0}, 1e9, -5);
    EXPECT_EQ(negative.getRadius(), 0);
    // A radius past the bound is cut to it: a cube of 65 cells a side meets
    // at most five chunks on an axis instead of requesting millions.
    world.holdChunks = true;
    Explosion huge(world, {8, 8, 8}, 1.0, 1 << 30);
    EXPECT_EQ(huge.getRadius(), Explosion::maxRadius);
    EXPECT_LE(huge.getNumChunks(), 125u);
    EXPECT_EQ(huge.getNumChunks(), 5u * 5u * 5u);
}

TEST_F(ExplosionTest, ABlastAcrossTheWrapAroundEdgeHoldsAndBreaksOnBothSides) {
    BlastWorld world;
    const Position centre(INT_MAX, 0, 0);
    const Position across = centre + Position(2, 0, 0);
    ASSERT_EQ(static_cast<int>(across.x), INT_MIN + 1);
    world.put(across, "test:rock");
    world.put(centre - Position(2, 0, 0), "test:rock");
    Explosion blast(world, centre, 1000.0, 3);
    // x chunks 0x7FFFFFF0 and 0x80000000, y and z -16 and 0.
    EXPECT_EQ(blast.getNumChunks(), 8u);
    ASSERT_TRUE(blast.explode());
    EXPECT_EQ(world.nameAt(across), "main:air");
    EXPECT_EQ(world.nameAt(centre - Position(2, 0, 0)), "main:air");
}

} // namespace explosion_test
