// The accumulator's panel opened by using its block in a single-player
// world: the tree the client builds (the two machine slots with their
// captions, the arrows and the battery gauge bound to the pushed energy),
// and a battery clicked from the inventory into the supply slot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/Color.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/DownArrow.h"
#include "gui/widgets/ItemSlot.h"
#include "machines/MAccumulator.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "panels/AccumulatorController.h"
#include "render/TextLayout.h"
#include "support/client/MachinePanelTest.h"

namespace accumulator_panel_test {

using testutil::slotOf;
using testutil::widgetsOf;

using AccumulatorPanelTest = testutil::MachinePanelTest;

TEST_F(AccumulatorPanelTest, UsingItShowsItsSlotsAndGaugeAndAClickFillsTheSupply) {
    const Position at{2, 0, 0};
    world->put(at, "main:accumulator");
    auto accumulator = world->machineAt<MAccumulator>(at);
    ASSERT_NE(accumulator, nullptr);
    accumulator->getComponent<ElectricComponent>().addEnergy(40000);
    auto* panel = use<AccumulatorController>(at);
    ASSERT_NE(panel, nullptr);
    show();

    const std::string tip = TextLayout::colorstr(Color::inputHighlight);
    EXPECT_EQ(testutil::machineSlotTips(*view),
              (std::vector<std::pair<std::string, std::string>>{{"machine.supply/0", tip + "Supply"},
                                                                {"machine.drain/0", tip + "Drain"}}));
    EXPECT_EQ(widgetsOf<DownArrow>(*view).size(), 2u);
    std::vector<BatteryView*> gauges = widgetsOf<BatteryView>(*view);
    ASSERT_EQ(gauges.size(), 1u);
    EXPECT_EQ(&gauges[0]->getCharge(), &panel->getEnergy());
    EXPECT_EQ(gauges[0]->getCapacity(), 100000);
    EXPECT_EQ(gauges[0]->getMinSize(), glm::ivec2(12, 100));
    EXPECT_EQ(gauges[0]->getCharge(), 40000) << "the gauge reads the pushed energy";
    EXPECT_TRUE(testutil::hasLabel(*view, "Accumulator"));

    // A battery from the inventory into the supply slot, clicked as a player does.
    const ItemStack battery = testutil::batteryWith(500);
    player->inventory().setStackInSlot(0, battery);
    show();
    click(*slotOf(*view, "player.inventory", 0));
    click(*slotOf(*view, "machine.supply", 0));
    ItemStore& supply = accumulator->getComponent<ItemStorageComponent>().container.store("supply");
    EXPECT_EQ(supply.getStackInSlot(0), battery);
    EXPECT_TRUE(player->getCursorStack().isEmpty());
    EXPECT_TRUE(player->inventory().getStackInSlot(0).isEmpty());
}

} // namespace accumulator_panel_test
