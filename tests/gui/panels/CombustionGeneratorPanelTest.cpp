// The combustion generator's panel opened by a right click on its block in
// a single-player world: the tree the client builds (title, switch, the
// generator page with its two slots and captions, the tank and battery
// gauges bound to the pushed values) and the switch flipped as a player
// clicks it; then the switch clicked in a real window by X pointer events.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/ControllerViews.h"
#include "gui/MachineHelpTab.h"
#include "gui/Page.h"
#include "gui/TabList.h"
#include "gui/panels/CombustionGeneratorPanel.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/DownArrow.h"
#include "gui/widgets/FluidLevelIndicator.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/Switch.h"
#include "machines/MCombustionGenerator.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "panels/CombustionGeneratorController.h"
#include "render/Material.h"
#include "render/TextLayout.h"
#include "support/MachinePanelWorld.h"
#include "support/client/MachinePanelTest.h"
#include "support/client/WidgetTree.h"
#include "support/client/WidgetWindowTest.h"

namespace combustion_generator_panel_test {

using testutil::widgetsOf;

class CombustionGeneratorPanelTest : public testutil::MachinePanelTest {};

// Runs from the pushed values to the player's edit: the machine is filled, the panel opened and
// its tree checked, and the switch is clicked last because that changes the generator's state.
TEST_F(CombustionGeneratorPanelTest, UsingItShowsItsGaugesSlotsAndSwitchAndTheSwitchTurnsItOn) {
    const Position at{2, 0, 0};
    world->put(at, "main:combustionGenerator");
    auto generator = world->machineAt<MCombustionGenerator>(at);
    ASSERT_NE(generator, nullptr);
    // Petrol and energy get different amounts, 8000 and 300, so a gauge bound to the wrong value
    // would fail its check below.
    generator->getComponent<FluidComponent>().addFluid("main:petrol", 8000);
    generator->getComponent<ElectricComponent>().addEnergy(300);
    // Index 0 is the "Generator" page, as the titles below confirm. It is chosen before the panel
    // opens, so the result does not depend on a tab picked earlier.
    selectTab("/combustion-generator/tablist", 0);
    auto* panel = use<CombustionGeneratorController>(at);
    ASSERT_NE(panel, nullptr);
    show();

    EXPECT_TRUE(testutil::hasLabel(*view, "Combustion generator"));
    std::vector<TabList*> tabs = widgetsOf<TabList>(*view);
    // The size is asserted because tabs[1] is used next; the generator's list comes second in the
    // tree's order.
    ASSERT_EQ(tabs.size(), 2u) << "the inventory's and the generator's";
    std::vector<std::string> titles;
    for (Page* page : tabs[1]->getPages()) titles.push_back(page->title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Generator", "Help"}));
    // The title alone would not tell which kind of page it is; the cast gives null unless the last
    // page really is a MachineHelpTab.
    EXPECT_NE(dynamic_cast<MachineHelpTab*>(tabs[1]->getPages().back()), nullptr);

    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "machine.supply" with slot 0 becomes "machine.supply/0", while "player.inventory" is
    // dropped.
    std::vector<std::pair<std::string, std::string>> machineSlots;
    for (ItemSlot* slot : widgetsOf<ItemSlot>(*view))
        if (slot->getGroup().rfind("machine.", 0) == 0)
            machineSlots.emplace_back(slot->getGroup() + "/" + std::to_string(slot->getSlot()), slot->getEmptyToolTip());
    EXPECT_EQ(machineSlots,
              (std::vector<std::pair<std::string, std::string>>{
                  {"machine.supply/0", TextLayout::colorstr(glm::vec4(1, 1, 0, 1)) + "Drain petrol from item"},
                  {"machine.drain/0", TextLayout::colorstr(Color::rechargeHighlight) + "Drain energy into battery"}}));
    std::vector<FluidLevelIndicator*> tanks = widgetsOf<FluidLevelIndicator>(*view);
    ASSERT_EQ(tanks.size(), 1u);
    // The same address means the tank reads the controller's level directly and follows each push.
    EXPECT_EQ(&tanks[0]->getAmount(), &panel->getPetrolLevel());
    EXPECT_EQ(tanks[0]->getFluidName(), "main:petrol");
    EXPECT_EQ(tanks[0]->getCapacity(), 20000);
    EXPECT_EQ(tanks[0]->getAmount(), 8000);
    std::vector<BatteryView*> batteries = widgetsOf<BatteryView>(*view);
    ASSERT_EQ(batteries.size(), 1u);
    EXPECT_EQ(&batteries[0]->getCharge(), &panel->getStoredEnergy());
    EXPECT_EQ(batteries[0]->getCapacity(), 1000);
    EXPECT_EQ(batteries[0]->getMinSize(), glm::ivec2(6, 10));
    EXPECT_EQ(batteries[0]->getCharge(), 300);
    EXPECT_EQ(widgetsOf<DownArrow>(*view).size(), 2u);
    // One match is enough. Icons are told apart by the address of their material, so an
    // equal-looking copy would not count.
    bool arrow = false;
    for (IconLabel* icon : widgetsOf<IconLabel>(*view)) arrow |= &icon->getIcon() == &Material::rightArrow;
    EXPECT_TRUE(arrow) << "the arrow from the tank to the energy";

    std::vector<Switch*> switches = widgetsOf<Switch>(*view);
    ASSERT_EQ(switches.size(), 1u);
    // The switch works on the controller's copy of the state, which starts off like the generator.
    EXPECT_EQ(switches[0]->getTarget(), &panel->switchState());
    EXPECT_FALSE(switches[0]->isOn());
    click(*switches[0]);
    EXPECT_TRUE(generator->isSwitchedOn());
    // The generator has already changed; this pass brings the new state back to the panel. The
    // same switch pointer is read afterwards, so the widget must survive the update.
    show();
    EXPECT_TRUE(switches[0]->isOn());
}

class CombustionGeneratorPanelWindowTest : public testutil::WidgetWindowTest {
protected:
    // A fixture's members are destroyed after TearDown, so the controller and its world are still
    // alive when the window lets go of the tree that refers to them.
    testutil::MachinePanelWorld scene;
};

TEST_F(CombustionGeneratorPanelWindowTest, APlayerClicksTheSwitchOnAndOff) {
    ControllerViews::registerAll();
    loadMaterials({&Material::switchUI});
    const Machine::Position at{2, 0, 0};
    auto* panel = scene.openAt<CombustionGeneratorController>(at, "main:combustionGenerator");
    ASSERT_NE(panel, nullptr);
    auto generator = scene.world->machineAt<MCombustionGenerator>(at);
    // The panel's own part: the whole inventory screen is taller than the
    // window's 192 GUI pixels.
    Widget* tree = new Center(CombustionGeneratorPanel::build(*panel));
    // The switch is looked up before the tree is handed to the window; the pointer stays usable as
    // long as the window keeps that tree.
    std::vector<Switch*> switches = widgetsOf<Switch>(*tree);
    ASSERT_EQ(switches.size(), 1u);
    show(tree);
    // Stepping the world after each pass lets clicks and pushes travel between panel and generator
    // while the waits below run.
    afterPass = [&] { scene.stepPanel(); };
    // Until the first layout the switch has no size, and its middle would be no usable place to
    // click.
    ASSERT_TRUE(passUntil([&] { return switches[0]->getCurrentSize().x > 0; })) << "the switch was not laid out";

    // The condition asks the generator, not the widget, so a switch that only changed its picture
    // would fail. The second click depends on this one having turned it on.
    ASSERT_TRUE(clickAt(testutil::middleOf(*switches[0]), [&] { return generator->isSwitchedOn(); }))
        << "the click did not switch the generator on";
    ASSERT_TRUE(clickAt(testutil::middleOf(*switches[0]), [&] { return !generator->isSwitchedOn(); }))
        << "the second click did not switch it off";
}

} // namespace combustion_generator_panel_test
