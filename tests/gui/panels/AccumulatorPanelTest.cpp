// The accumulator's panel opened by a right click on its block in a
// single-player world: the tree the client builds (the two machine slots
// with their captions, the arrows and the battery gauge bound to the pushed
// energy), and a battery put into the supply slot with the slot widgets.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/Color.h"
#include "gui/ControllerViews.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/DownArrow.h"
#include "gui/widgets/ItemSlot.h"
#include "machines/MAccumulator.h"
#include "machines/components/ElectricComponent.h"
#include "panels/AccumulatorController.h"
#include "render/TextLayout.h"
#include "support/MachinePanelWorld.h"
#include "support/client/GuiTest.h"
#include "support/client/WidgetTree.h"

namespace accumulator_panel_test {

using testutil::widgetsOf;

class AccumulatorPanelTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ControllerViews::registerAll();
    }
    // A press and release of the button on the widget, the pointer inside.
    static void press(Widget& widget, uint8_t button) {
        widget.onResize(widget.getMinSize());
        widget.onMouseMoved({1, 1});
        widget.onMouseDown(button);
        widget.onMouseUp(button);
    }
    static ItemSlot* slotOf(Widget& tree, const std::string& group, int slot) {
        for (ItemSlot* found : widgetsOf<ItemSlot>(tree))
            if (found->getGroup() == group && found->getSlot() == slot) return found;
        return nullptr;
    }

    testutil::MachinePanelWorld scene;
};

TEST_F(AccumulatorPanelTest, ARightClickOpensItsSlotsAndGaugeAndASlotClickFillsTheSupply) {
    const Machine::Position at{2, 0, 0};
    auto* panel = scene.openAt<AccumulatorController>(at, "main:accumulator");
    ASSERT_NE(panel, nullptr);
    auto accumulator = scene.world->machineAt<MAccumulator>(at);
    accumulator->getComponent<ElectricComponent>().addEnergy(40000);
    scene.stepPanel();
    std::unique_ptr<Widget> tree(ControllerViews::build(*panel));

    std::vector<std::pair<std::string, std::string>> machineSlots;
    for (ItemSlot* slot : widgetsOf<ItemSlot>(*tree))
        if (slot->getGroup().rfind("machine.", 0) == 0)
            machineSlots.emplace_back(slot->getGroup() + "/" + std::to_string(slot->getSlot()), slot->getEmptyToolTip());
    const std::string tip = TextLayout::colorstr(Color::inputHighlight);
    EXPECT_EQ(machineSlots, (std::vector<std::pair<std::string, std::string>>{
                                {"machine.supply/0", tip + "Supply"}, {"machine.drain/0", tip + "Drain"}}));
    EXPECT_EQ(widgetsOf<DownArrow>(*tree).size(), 2u);
    std::vector<BatteryView*> gauges = widgetsOf<BatteryView>(*tree);
    ASSERT_EQ(gauges.size(), 1u);
    EXPECT_EQ(gauges[0]->getCapacity(), 100000);
    EXPECT_EQ(gauges[0]->getMinSize(), glm::ivec2(12, 100));
    EXPECT_EQ(gauges[0]->getCharge(), 40000) << "the gauge reads the pushed energy";
    accumulator->getComponent<ElectricComponent>().addEnergy(-15000);
    scene.stepPanel();
    EXPECT_EQ(gauges[0]->getCharge(), 25000);
    EXPECT_EQ(testutil::labelTexts(*tree), std::vector<std::string>{"Accumulator"});

    // A battery from the inventory into the supply slot, clicked as a player does.
    const ItemStack battery = testutil::batteryWith(500);
    scene.player->inventory().setStackInSlot(0, battery);
    scene.stepPanel();
    press(*slotOf(*tree, "player.inventory", 0), 1);
    press(*slotOf(*tree, "machine.supply", 0), 1);
    EXPECT_EQ(scene.store(*accumulator, "supply").getStackInSlot(0), battery);
    EXPECT_TRUE(scene.player->getCursorStack().isEmpty());
    EXPECT_TRUE(scene.player->inventory().getStackInSlot(0).isEmpty());
}

} // namespace accumulator_panel_test
