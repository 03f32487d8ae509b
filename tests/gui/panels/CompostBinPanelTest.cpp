// The compost bin's panel opened by a right click in a small single-player
// world: the supply slot over the cells over the drain, with their empty
// tool tips, and a food put down on the supply slot through the controller,
// as the slot's click does, landing in the bin.
#include <gtest/gtest.h>

#include <memory>

#include "entities/Player.h"
#include "gui/Color.h"
#include "gui/ControllerViews.h"
#include "gui/widgets/DownArrow.h"
#include "gui/widgets/ItemSlot.h"
#include "machines/MCompostBin.h"
#include "panels/CompostBinController.h"
#include "render/TextLayout.h"
#include "support/client/MachinePanelTest.h"
#include "support/client/WidgetTree.h"

namespace compost_bin_panel_test {

using testutil::widgetsOf;

using CompostBinPanelTest = testutil::PanelWorldTest;

TEST_F(CompostBinPanelTest, ARightClickOpensThePanelAndItsSupplySlotTakesFood) {
    const Machine::Position at{-3, 0, 2};
    auto bin = scene.place<MCompostBin>(at, "main:compostBin");
    auto* panel = scene.rightClick<CompostBinController>(at);
    ASSERT_NE(panel, nullptr);
    std::unique_ptr<Widget> root(ControllerViews::build(*panel));

    const std::vector<ItemSlot*> machineSlots = testutil::machineSlotsOf(*root);
    ASSERT_EQ(machineSlots.size(), 2u);
    EXPECT_EQ(machineSlots[0]->getGroup(), "machine.supply");
    EXPECT_EQ(testutil::emptyToolTipOf(*machineSlots[0]), TextLayout::colorstr(Color::inputHighlight) + "Food supply");
    EXPECT_EQ(machineSlots[1]->getGroup(), "machine.drain");
    EXPECT_EQ(testutil::emptyToolTipOf(*machineSlots[1]), "Compost drain");
    EXPECT_EQ(widgetsOf<DownArrow>(*root).size(), 2u);

    // The supply slot's left click, with two apples on the cursor.
    scene.player->getCursorStack() = ItemStack("main:apple", 2);
    panel->onSlotLeftClick(machineSlots[0]->getGroup(), machineSlots[0]->getSlot());
    EXPECT_EQ(bin->supplySlot(), ItemStack("main:apple", 2));
    EXPECT_TRUE(scene.player->getCursorStack().isEmpty());
    scene.step();
    EXPECT_EQ(panel->getStack("machine.supply", 0), ItemStack("main:apple", 2));
}

} // namespace compost_bin_panel_test
