// The uranium refinery's panel opened by a right click on a built refinery:
// its three slots and the progress, tank and battery gauges on the pushed
// values. The panel has no commands of its own.
#include <gtest/gtest.h>

#include <map>

#include "gui/widgets/BatteryView.h"
#include "gui/widgets/FluidLevelIndicator.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/ProgressIndicator.h"
#include "machines/MUraniumRefinery.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "panels/UraniumRefineryController.h"
#include "render/Font.h"
#include "support/client/MachinePanelTest.h"

namespace uranium_refinery_panel_test {

using testutil::widgetsOf;

// Builds the refinery as a structure, stores energy and a fluid in it, then opens the panel and
// reads the gauges back. Data flows one way here, from the machine's components through the
// controller to the widgets. The tank and the progress arrow are compared with the controller by
// address, while the battery is compared by its number alone.
class UraniumRefineryPanelTest : public testutil::MachinePanelTest {};

TEST_F(UraniumRefineryPanelTest, ARightClickShowsSlotsAndGaugesOnTheRefinerysValues) {
    const Position at(0, 0, 4);
    auto refinery = placeStructure<MUraniumRefinery>(at, "main:uraniumRefinery");
    ASSERT_NE(refinery, nullptr);
    // Energy and fluid get different amounts, 600 and 2500, so a gauge wired to the wrong source
    // cannot pass.
    refinery->getComponent<ElectricComponent>().addEnergy(600);
    refinery->getComponent<FluidComponent>().addFluid("main:refu", 2500);

    auto* panel = use<UraniumRefineryController>(at);
    ASSERT_NE(panel, nullptr);
    selectTab("/uranium-refinery/tab-list", 0);
    show();
    std::map<std::string, int> slots;
    // Slots are tallied by group, so a duplicate shows up as 2 and an absent one as 0; slots of
    // other groups are counted but not checked.
    for (ItemSlot* slot : widgetsOf<ItemSlot>(*view)) ++slots[slot->getGroup()];
    EXPECT_EQ(slots["machine.supply"], 1);
    EXPECT_EQ(slots["machine.drain"], 1);
    EXPECT_EQ(slots["machine.recharge"], 1);
    std::vector<FluidLevelIndicator*> tanks = widgetsOf<FluidLevelIndicator>(*view);
    ASSERT_EQ(tanks.size(), 1u);
    EXPECT_EQ(tanks[0]->getFluidName(), "main:refu");
    // Matching addresses proves the gauge follows later changes of the controller's field; the
    // next line proves the amount arrived.
    EXPECT_EQ(&tanks[0]->getAmount(), &panel->getRefinedUranium());
    EXPECT_EQ(tanks[0]->getAmount(), 2500);
    std::vector<BatteryView*> batteries = widgetsOf<BatteryView>(*view);
    ASSERT_EQ(batteries.size(), 1u);
    EXPECT_EQ(batteries[0]->getCharge(), 600);
    std::vector<ProgressIndicator<int>*> progress = widgetsOf<ProgressIndicator<int>>(*view);
    ASSERT_EQ(progress.size(), 1u);
    // Nothing has set a progress value in this test, so only the binding is checked.
    EXPECT_EQ(&progress[0]->getValue(), &panel->getProgress());
    // Looks for the title among the texts actually drawn, not among the label widgets.
    EXPECT_TRUE(recorder.findText(Font::generic, "Uranium Refinery"));
}

} // namespace uranium_refinery_panel_test
