// The oil refinery's panel opened by using its block: the switch, the
// supply, drain and recharge slots with their tool tips, the two tank gauges
// and the battery gauge on the pushed values; the switch clicked turns the
// refinery on.
#include <gtest/gtest.h>

#include "gui/Color.h"
#include "gui/Page.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/DownArrow.h"
#include "gui/widgets/FluidLevelIndicator.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/Switch.h"
#include "machines/MOilRefinery.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "panels/OilRefineryController.h"
#include "render/Font.h"
#include "render/TextLayout.h"
#include "support/client/MachinePanelTest.h"

namespace oil_refinery_panel_test {

class OilRefineryPanelTest : public testutil::MachinePanelTest {};

TEST_F(OilRefineryPanelTest, UsingTheBlockShowsThePanelAndItsSwitchTurnsTheRefineryOn) {
    const Position at(2, 2, 0);
    world->put(at, "main:oilRefinery", Side::West.asNumber());
    auto refinery = world->machineAt<MOilRefinery>(at);
    ASSERT_NE(refinery, nullptr);
    // The amounts 300, 40 and 70 all differ, so a gauge bound to the wrong value cannot pass by
    // chance. They are stored before the panel opens and expected unchanged until the switch is
    // clicked.
    refinery->getComponent<FluidComponent>().addFluid("main:oil", 300);
    refinery->getComponent<FluidComponent>().addFluid("main:petrol", 40);
    refinery->getComponent<ElectricComponent>().addEnergy(70);
    ItemStorageComponent& stores = refinery->getComponent<ItemStorageComponent>();
    // Fills just the recharge slot, the one marked as filled in the list of slots further down.
    stores.container.store("recharge").setStackInSlot(0, testutil::batteryWith(5));
    selectTab("/oil-refinery/tablist", 0);

    auto* panel = use<OilRefineryController>(at);
    ASSERT_NE(panel, nullptr);
    show();
    EXPECT_TRUE(recorder.findText(Font::generic, "Oil refinery"));

    std::vector<Switch*> switches = testutil::widgetsOf<Switch>(*view);
    ASSERT_EQ(switches.size(), 1u);
    // Comparing addresses proves that the switch shows the controller's mirror itself and not a
    // copy of it.
    EXPECT_EQ(&switches[0]->getValue(), &panel->switchMirror());

    // Oil on the left, petrol on the right, each tank 20000.
    std::vector<FluidLevelIndicator*> tanks = testutil::widgetsOf<FluidLevelIndicator>(*view);
    // These pointers are read again after the click and a second show, so the tree must not be
    // rebuilt in between.
    ASSERT_EQ(tanks.size(), 2u);
    EXPECT_EQ(tanks[0]->getFluidName(), "main:oil");
    EXPECT_EQ(&tanks[0]->getAmount(), &panel->getOilLevel());
    EXPECT_EQ(tanks[0]->getAmount(), 300);
    EXPECT_EQ(tanks[1]->getFluidName(), "main:petrol");
    EXPECT_EQ(&tanks[1]->getAmount(), &panel->getPetrolLevel());
    EXPECT_EQ(tanks[1]->getAmount(), 40);
    // The order of the lookup alone does not prove the order on screen, so left and right are
    // checked by position.
    EXPECT_LT(tanks[0]->absPos.x, tanks[1]->absPos.x);
    EXPECT_EQ(tanks[0]->getMinSize(), glm::ivec2(10, 21));
    EXPECT_EQ(testutil::widgetsOf<DownArrow>(*view).size(), 2u);

    std::vector<BatteryView*> batteries = testutil::widgetsOf<BatteryView>(*view);
    ASSERT_EQ(batteries.size(), 1u);
    EXPECT_EQ(&batteries[0]->getCharge(), &panel->getStoredEnergy());
    EXPECT_EQ(batteries[0]->getCharge(), 70);
    EXPECT_EQ(batteries[0]->getMinSize(), glm::ivec2(6, 10));

    // The three machine slots by their empty tool tips; the recharge slot shows its battery.
    const struct {
        glm::vec4 color;
        const char* caption;
        bool filled;
    } slots[] = {
        {Color::oilHighlight, "Drain crude oil from item", false},
        {Color::petrolHighlight, "Collect petrol into item", false},
        {Color::rechargeHighlight, "Recharge machine from item", true},
    };
    std::vector<ItemSlot*> all = testutil::widgetsOf<ItemSlot>(*view);
    for (const auto& s : slots) {
        std::vector<ItemSlot*> found;
        // A slot is identified by its whole empty tool tip, colour code and caption together, so
        // the right words in the wrong colour find nothing and fail the count. The tip is compared
        // for the recharge slot too, although that one holds a battery.
        for (ItemSlot* slot : all)
            if (testutil::emptyToolTipOf(*slot) == TextLayout::colorstr(s.color) + s.caption) found.push_back(slot);
        ASSERT_EQ(found.size(), 1u) << s.caption;
        EXPECT_EQ(found[0]->getStack().isEmpty(), !s.filled) << s.caption;
    }

    click(*switches[0]);
    // Checked before the world steps, so the click alone must have switched the refinery on.
    EXPECT_TRUE(refinery->isSwitchedOn());
    // The refinery does its work in this step. It comes before show, so that the gauges are drawn
    // with the new amounts.
    world->steps(1);
    show();
    EXPECT_TRUE(panel->isSwitchedOn());
    // Petrol rises from the 40 put in at the start to 60, so the single step added 20.
    EXPECT_EQ(tanks[1]->getAmount(), 60) << "it refined one unit";
}

} // namespace oil_refinery_panel_test
