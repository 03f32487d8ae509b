#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "World/World.h"
#include "blocks/AirBlock.h"
#include "blocks/BlockRegistry.h"

namespace {

class TableWorld : public World {
public:
    using World::onBlockTableLoaded;
    uint64_t getWorldTime() const override { return 0; }
    void onChunkRequested(std::shared_ptr<Chunk>) override {}
    void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode>) override {}
};

class WorldBlockTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        blockRegistry.registerAllBlocks();
        stone = &blockRegistry.registerBlock<AirBlock>("main:stone");
        dirt = &blockRegistry.registerBlock<AirBlock>("main:dirt");
        air = &blockRegistry.getAirBlock();
    }
    void TearDown() override { blockRegistry.shutdown(); }

    Block *air = nullptr, *stone = nullptr, *dirt = nullptr;
};

// A world's table comes from its file: names this build does not know stand
// for air, and no id reaches past the table.
TEST_F(WorldBlockTableTest, UnknownNamesAndIdsGiveAir) {
    TableWorld world;
    world.onBlockTableLoaded({"main:air", "main:stone", "mod:gone", "main:dirt", ""});
    const struct {
        int id;
        Block* block;
    } cases[] = {
        {0, air},  {1, stone},  {2, air},       {3, dirt},       {4, air},
        {5, air},  {-1, air},   {INT_MAX, air}, {INT_MIN, air},
    };
    for (const auto& c : cases) EXPECT_EQ(&world.getBlockById(c.id), c.block) << c.id;
    EXPECT_EQ(world.getBlockId("mod:gone"), 2);
    EXPECT_EQ(world.getBlockId("main:dirt"), 3);
    EXPECT_THROW(world.getBlockId("main:grass"), std::out_of_range);
    EXPECT_EQ(world.getBlockTable().size(), 5u);

    // A table loaded again replaces the old one, ids and all.
    world.onBlockTableLoaded({"main:dirt"});
    EXPECT_EQ(&world.getBlockById(0), dirt);
    EXPECT_EQ(&world.getBlockById(1), air);
    EXPECT_EQ(&world.getBlockById(3), air);
    EXPECT_EQ(world.getBlockId("main:dirt"), 0);
    EXPECT_THROW(world.getBlockId("main:stone"), std::out_of_range);

    // An empty table: every id is air.
    TableWorld empty;
    EXPECT_EQ(&empty.getBlockById(0), air);
}

} // namespace
