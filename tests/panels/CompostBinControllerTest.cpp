// The compost bin's panel opened by a right click in single player: the
// first update pushes the cells even when there are none, a food taken in
// pushes the whole list once, and food lights up the supply slot from the
// cursor and the player's own slots, never the drain.
#include <gtest/gtest.h>

#include <memory>

#include "controllers/ControllerChannel.h"
#include "entities/Player.h"
#include "gui/Color.h"
#include "machines/MCompostBin.h"
#include "panels/CompostBinController.h"
#include "support/PanelWorld.h"

namespace compost_bin_controller_test {

const Machine::Position at{-1, 2, 0};

TEST(CompostBinControllerTest, TheCellsArePushedWholeWhenTheBinsListChanged) {
    testutil::PanelWorld scene;
    auto bin = scene.place<MCompostBin>(at, "main:compostBin");
    auto* panel = scene.rightClick<CompostBinController>(at);
    ASSERT_NE(panel, nullptr);
    scene.player->inventory().setStackInSlot(0, ItemStack("main:apple", 3));
    scene.step();
    EXPECT_TRUE(panel->cells.empty());

    // A shift-click moves the apples to the supply, all of them.
    panel->onSlotLeftClick("player.inventory", 0, true);
    EXPECT_EQ(bin->supplySlot(), ItemStack("main:apple", 3));
    EXPECT_TRUE(scene.player->inventory().getStackInSlot(0).isEmpty());
    bin->update();
    scene.step();
    ASSERT_EQ(panel->cells.size(), 1u);
    EXPECT_EQ(panel->cells.front().itemName, "main:apple");
    EXPECT_EQ(panel->cells, bin->getCells());

    ItemStack apple("main:apple", 1), stone("main:coal", 1), none;
    scene.player->getCursorStack() = apple;
    EXPECT_EQ(panel->getSlotHighlight("machine.supply", 0, none), Color::inputHighlight);
    EXPECT_EQ(panel->getSlotHighlight("machine.drain", 0, apple), glm::vec4(0.0f));
    EXPECT_EQ(panel->getSlotHighlight("player.inventory", 4, apple), Color::inputHighlight);
    EXPECT_EQ(panel->getSlotHighlight("player.inventory", 4, stone), glm::vec4(0.0f));
    scene.player->getCursorStack() = ItemStack();
    EXPECT_EQ(panel->getSlotHighlight("machine.supply", 0, apple), glm::vec4(0.0f));
}

} // namespace compost_bin_controller_test
