// The pump's panel opened by using its block: the switch, the buffered fluid
// with its amount and name, the fluid picker, the rate slider and the manual
// button on the pushed values, and its pages; the slider dragged sets the
// pump's rate.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gui/MachineHelpTab.h"
#include "gui/Page.h"
#include "gui/TabList.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/EnumSelector.h"
#include "gui/widgets/Slider.h"
#include "gui/widgets/Switch.h"
#include "ingame/MachineConfigPanel.h"
#include "machines/MPump.h"
#include "panels/PumpController.h"
#include "serial/SerialCodec.h"
#include "serial/SerialContainers.h"
#include "support/client/MachinePanelTest.h"

namespace pump_panel_test {

class PumpPanelTest : public testutil::MachinePanelTest {};

TEST_F(PumpPanelTest, UsingTheBlockShowsThePanelAndItsSliderSetsThePumpsRate) {
    const Position at(2, 2, 0);
    world->put(at, "main:pump", 2);
    auto pump = world->machineAt<MPump>(at);
    ASSERT_NE(pump, nullptr);
    // 250 ml of water in the buffer, rate 600, switched on, taking water.
    std::vector<uint8_t> state;
    serializeInto(state, std::string("main:water"), uint32_t(600), uint32_t(250), true,
                  std::optional<std::string>("main:water"));
    pump->deserializeState(state.data(), state.size());
    ASSERT_EQ(pump->getBufferedAmount(), 250u);

    auto* panel = use<PumpController>(at);
    ASSERT_NE(panel, nullptr);
    show();
    for (const char* text : {"Pump", "Buffered fluid: 250 ml Water", "Fluid to pump:", "Pumping rate:"})
        EXPECT_TRUE(testutil::hasLabel(*view, text)) << text;

    std::vector<Switch*> switches = testutil::widgetsOf<Switch>(*view);
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(&switches[0]->getValue(), &panel->switchMirror());
    EXPECT_TRUE(switches[0]->getValue());
    using FluidSelector = EnumSelector<std::optional<std::string>>;
    std::vector<FluidSelector*> pickers = testutil::widgetsOf<FluidSelector>(*view);
    ASSERT_EQ(pickers.size(), 1u);
    EXPECT_EQ(&pickers[0]->getValue(), &panel->selectedFluidMirror());
    EXPECT_EQ(pickers[0]->getValue(), std::optional<std::string>("main:water"));
    std::vector<Slider<uint32_t>*> sliders = testutil::widgetsOf<Slider<uint32_t>>(*view);
    ASSERT_EQ(sliders.size(), 1u);
    EXPECT_EQ(&sliders[0]->getValue(), &panel->rateMirror());
    EXPECT_EQ(sliders[0]->getValue(), 600u);
    std::vector<Button*> buttons = testutil::widgetsOf<Button>(*view);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->getCaption(), "Pump manually");

    std::vector<TabList*> tabs = testutil::widgetsOf<TabList>(*view);
    ASSERT_FALSE(tabs.empty());
    const std::vector<Page*>& pages = tabs.back()->getPages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0]->title, "Pump");
    EXPECT_EQ(pages[1]->title, "Save/load config");
    EXPECT_EQ(testutil::widgetsOf<MachineConfigPanel>(*pages[1]->content).size(), 1u);
    EXPECT_NE(dynamic_cast<MachineHelpTab*>(pages[2]), nullptr);

    // A click on the slider sets the rate the pointer points at, on the pump.
    click(*sliders[0]);
    const uint32_t chosen = panel->rateMirror();
    EXPECT_NE(chosen, 600u);
    EXPECT_GE(chosen, MPump::minPumpingRate);
    EXPECT_LE(chosen, MPump::maxPumpingRate);
    EXPECT_EQ(pump->pumpingRate, chosen);
    show();
    EXPECT_EQ(panel->rateMirror(), chosen) << "accepted: the push agrees";

    // The switch clicked off reaches the pump.
    click(*switches[0]);
    EXPECT_FALSE(pump->isSwitchedOn());
}

} // namespace pump_panel_test
