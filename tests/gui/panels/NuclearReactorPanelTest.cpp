// The nuclear reactor's panel opened by using the reactor's block: its title
// with the temperature scale and the switch, the chamber of 64 temperature
// slots, the battery gauge and the drain slot, the data input page; the
// switch clicked turns the reactor on.
#include <gtest/gtest.h>

#include "gui/Color.h"
#include "gui/Page.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/DataInputTable.h"
#include "gui/widgets/DownArrow.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/Switch.h"
#include "gui/widgets/TemperatureItemSlot.h"
#include "ingame/TemperatureScaleSelector.h"
#include "machines/MNuclearReactor.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "panels/NuclearReactorController.h"
#include "render/Font.h"
#include "render/Material.h"
#include "render/TextLayout.h"
#include "support/client/MachinePanelTest.h"

namespace nuclear_reactor_panel_test {

class NuclearReactorPanelTest : public testutil::MachinePanelTest {
protected:
    std::shared_ptr<MNuclearReactor> placeReactor() {
        return placeStructure<MNuclearReactor>(at, "main:nuclearReactor");
    }
    const Position at{0, 0, 4};
};

TEST_F(NuclearReactorPanelTest, UsingTheBlockShowsThePanelAndItsSwitchTurnsTheReactorOn) {
    auto reactor = placeReactor();
    ASSERT_NE(reactor, nullptr);
    ItemStore& chamber = reactor->getComponent<ItemStorageComponent>().container.store("chamber");
    chamber.setStackInSlot(9, ItemStack("main:heatSink", 1));
    reactor->setCellTemperature({1, 1}, 2500);
    reactor->getComponent<ElectricComponent>().addEnergy(1234);
    reactor->getComponent<DataCableComponent>().addInputRule({DataLink::Channel::Channel2, false, "TurnOff"});
    selectTab("/nuclear-reactor/tab-list", 0);

    auto* panel = use<NuclearReactorController>(at);
    ASSERT_NE(panel, nullptr);
    show();

    // The title: the reactor's name, the scale selector and the switch, bound to the switch's mirror.
    EXPECT_EQ(testutil::widgetsOf<TemperatureScaleSelector>(*view).size(), 1u);
    std::vector<Switch*> switches = testutil::widgetsOf<Switch>(*view);
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(&switches[0]->getValue(), &panel->switchMirror());
    EXPECT_TRUE(recorder.findText(Font::generic, "Nuclear reactor"));

    // The chamber: slot 8 c + r in column c, row r, each with its cell's temperature.
    std::vector<TemperatureItemSlot*> cells = testutil::widgetsOf<TemperatureItemSlot>(*view);
    ASSERT_EQ(cells.size(), 64u);
    for (int slot = 0; slot < 64; ++slot) {
        EXPECT_EQ(cells[slot]->getTemperature(), reactor->getSlotTemperatures()[slot]) << slot;
        EXPECT_EQ(cells[slot]->absPos.x, cells[slot / 8 * 8]->absPos.x) << slot;
        if (slot % 8) {
            EXPECT_GT(cells[slot]->absPos.y, cells[slot - 1]->absPos.y) << slot;
        }
    }
    EXPECT_EQ(cells[9]->getTemperature(), 2500);
    EXPECT_EQ(cells[9]->getStack().getItem()->getName(), "main:heatSink");

    // The energy: a battery of 35000 at 350 a pixel, 6 wide, on the pushed energy; an arrow; the drain slot.
    std::vector<BatteryView*> batteries = testutil::widgetsOf<BatteryView>(*view);
    ASSERT_EQ(batteries.size(), 1u);
    EXPECT_EQ(&batteries[0]->getCharge(), &panel->getStoredEnergy());
    EXPECT_EQ(batteries[0]->getCharge(), 1234);
    EXPECT_EQ(batteries[0]->getMinSize(), glm::ivec2(6, 100));
    EXPECT_EQ(testutil::widgetsOf<DownArrow>(*view).size(), 1u);
    int drains = 0;
    for (ItemSlot* slot : testutil::widgetsOf<ItemSlot>(*view))
        if (testutil::emptyToolTipOf(*slot) ==
            TextLayout::colorstr(Color::rechargeHighlight) + "Drain energy into battery")
            ++drains;
    EXPECT_EQ(drains, 1);

    // Two tabs; the second holds the data input table over the pushed rules.
    std::vector<TabList*> tabs = testutil::widgetsOf<TabList>(*view);
    TabList* pages = nullptr;
    for (TabList* list : tabs)
        if (list->getCurrentPage()->title == "Reactor chamber") pages = list;
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(testutil::widgetsOf<DataInputTable>(*pages->getCurrentPage()->content).empty());
    selectTab("/nuclear-reactor/tab-list", 1);
    EXPECT_EQ(pages->getCurrentPage()->title, "Data inputs");
    EXPECT_EQ(pages->getCurrentPage()->icon, &Material::dataInputs);
    EXPECT_EQ(testutil::widgetsOf<DataInputTable>(*pages->getCurrentPage()->content).size(), 1u);
    EXPECT_TRUE(testutil::widgetsOf<TemperatureItemSlot>(*pages->getCurrentPage()->content).empty());
    ASSERT_EQ(panel->getInputRules().size(), 1u);
    EXPECT_EQ(panel->getInputRules()[0].verb, "TurnOff");
    selectTab("/nuclear-reactor/tab-list", 0);

    // A click on the switch: the mirror flips and the host's reactor is on.
    show();
    click(*switches[0]);
    EXPECT_TRUE(panel->isSwitchedOn());
    EXPECT_TRUE(reactor->isSwitchedOn());
    show();
    EXPECT_TRUE(switches[0]->getValue()) << "the next push agrees";
}

} // namespace nuclear_reactor_panel_test
