// The construction table: a right click on it opens the crafting panel at
// the table's recipe level and completes the Carpentry achievement of
// using it.
#include <gtest/gtest.h>

#include "blocks/BlockRegistry.h"
#include "blocks/kinds/ConstructTable.h"
#include "controllers/ControllerRegistry.h"
#include "controllers/InventoryController.h"
#include "entities/Player.h"
#include "support/EntityFixtures.h"
#include "support/KindWorld.h"
#include "support/PlayerFixtures.h"

namespace construct_table_test {

using testutil::testBlocks;

TEST(ConstructTableTest, ARightClickOpensTheTablesPanelAndCompletesItsAchievement) {
    testutil::playerItems();
    controllerRegistry.registerAllControllers();
    bool ownsBlocks = !blockRegistry.isValidBlock("main:constructTable");
    if (ownsBlocks) blockRegistry.registerAllBlocks();
    auto& table = dynamic_cast<ConstructTable&>(blockRegistry.getBlockByName("main:constructTable"));
    testutil::KindWorld::loadSprites(table);
    for (bool crouching : {false, true}) {
        SCOPED_TRACE(crouching ? "crouching" : "standing");
        // The player on a floor at z = 0 looks north at the table, at eye height.
        testutil::EntityWorld world;
        world.addChunks({-32, -32, -32}, {31, 31, 31});
        world.fill({-8, -8, 0}, {8, 8, 0}, testBlocks().stone);
        world.set({0, 3, 3}, table);
        auto player = world.addPlayer();
        player->teleport(testutil::at(0.5, 0.5, 1));
        player->setControlFlags(crouching ? Player::ControlFlags::fromRepr(1u << 6) : Player::ControlFlags{});
        player->onRightClick();
        auto* panel = dynamic_cast<InventoryController*>(player->getControllerChannel(0)->getController());
        if (crouching) {
            EXPECT_EQ(panel, nullptr) << "a crouching player uses the held item instead";
            EXPECT_TRUE(player->getMilestoneProgress().empty());
            continue;
        }
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getRecipeLevel(), ItemRecipe::Level::ConstructionTable);
        EXPECT_TRUE(panel->isConnected());
        EXPECT_EQ(player->getMilestoneProgress(), (std::unordered_map<std::string, uint64_t>{{"main:Carpentry", 4}}));
        player->getControllerChannel(0)->detach();
    }
    if (ownsBlocks) blockRegistry.shutdown();
}

} // namespace construct_table_test
