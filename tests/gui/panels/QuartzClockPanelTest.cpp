// The quartz clock's panel opened by using its block: the four period
// sliders on the pushed periods in channel order, the recharge slot and the
// energy gauge, its two pages and no help; a slider clicked sets that
// channel's period on the clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "gui/Color.h"
#include "gui/MachineHelpTab.h"
#include "gui/Page.h"
#include "gui/TabList.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/Slider.h"
#include "ingame/MachineConfigPanel.h"
#include "machines/MQuartzClock.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "panels/QuartzClockController.h"
#include "render/Material.h"
#include "support/client/MachinePanelTest.h"

namespace quartz_clock_panel_test {

// Puts periods, energy and a battery straight into the clock machine, opens its panel with use,
// then searches the view for widgets and compares them with the controller's mirrors. Several
// widgets are matched by address as well as by value, so one that shows a private copy fails even
// when its number is right. The last part runs the other way: a click on a slider must change the
// machine's own periods, and a further show must leave the mirror at the new value.
class QuartzClockPanelTest : public testutil::MachinePanelTest {};

TEST_F(QuartzClockPanelTest, UsingTheBlockShowsThePanelAndASliderSetsAChannelsPeriod) {
    const Position at(2, 2, 0);
    world->put(at, "main:quartzClock");
    auto clock = world->machineAt<MQuartzClock>(at);
    ASSERT_NE(clock, nullptr);
    // Four different numbers, so a slider tied to the wrong channel shows a wrong value.
    clock->periods = {4, 8, 15, 16};
    clock->getComponent<ElectricComponent>().addEnergy(300);
    clock->getComponent<ItemStorageComponent>().container.store("recharge").setStackInSlot(
        0, testutil::batteryWith(5));

    auto* panel = use<QuartzClockController>(at);
    ASSERT_NE(panel, nullptr);
    show();
    for (const char* text : {"Quartz Clock", "Channels will flip...", "0 means always off."})
        EXPECT_TRUE(testutil::hasLabel(*view, text)) << text;
    // hasLabel has already proved that this text is present, so the loop cannot pass by finding
    // nothing; it adds only the colour.
    for (Label* label : testutil::widgetsOf<Label>(*view))
        if (label->getText() == "0 means always off.") {
            EXPECT_EQ(label->getColor(), Color::faded);
        }

    // One slider per channel, top to bottom, each beside its channel's colour.
    std::vector<Slider<uint64_t>*> sliders = testutil::widgetsOf<Slider<uint64_t>>(*view);
    // Must stop the test on failure, because the loop below indexes sliders 0 to 3.
    ASSERT_EQ(sliders.size(), 4u);
    const std::array<uint64_t, 4> periods{4, 8, 15, 16};
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(&sliders[k]->getValue(), &panel->periodMirror(k)) << k;
        EXPECT_EQ(sliders[k]->getValue(), periods[k]) << k;
        // The first slider has none above it. The strict comparison also rejects two sliders on
        // the same row.
        if (k > 0) {
            EXPECT_GT(sliders[k]->absPos.y, sliders[k - 1]->absPos.y);
        }
    }
    std::vector<Material*> icons;
    // Materials are compared by address, so the icons are collected as pointers. Other icons may
    // appear too; only the four channel materials must occur exactly once.
    for (IconLabel* icon : testutil::widgetsOf<IconLabel>(*view)) icons.push_back(&icon->getIcon());
    for (Material* channel : {&Material::redChannel, &Material::greenChannel, &Material::blueChannel,
                              &Material::magentaChannel})
        EXPECT_EQ(std::count(icons.begin(), icons.end(), channel), 1);

    std::vector<BatteryView*> batteries = testutil::widgetsOf<BatteryView>(*view);
    ASSERT_EQ(batteries.size(), 1u);
    EXPECT_EQ(&batteries[0]->getCharge(), &panel->getStoredEnergy());
    EXPECT_EQ(batteries[0]->getCharge(), 300);
    EXPECT_EQ(batteries[0]->getCapacity(), 1000);
    // Unlike a search for all ItemSlot widgets, this helper is expected to yield the recharge slot
    // alone.
    const std::vector<ItemSlot*> machineSlots = testutil::machineSlotsOf(*view);
    ASSERT_EQ(machineSlots.size(), 1u);
    EXPECT_EQ(machineSlots[0]->getGroup(), "machine.recharge");
    EXPECT_FALSE(machineSlots[0]->getStack().isEmpty());

    std::vector<TabList*> tabs = testutil::widgetsOf<TabList>(*view);
    // back() on an empty vector is undefined, so an empty result has to end the test here.
    ASSERT_FALSE(tabs.empty());
    const std::vector<Page*>& pages = tabs.back()->getPages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0]->title, "Timing");
    EXPECT_EQ(pages[1]->title, "Save/load config");
    EXPECT_EQ(testutil::widgetsOf<MachineConfigPanel>(*pages[1]->content).size(), 1u);
    // dynamic_cast gives null for a page that is not a help tab, so null is the passing result
    // here.
    for (Page* page : pages) EXPECT_EQ(dynamic_cast<MachineHelpTab*>(page), nullptr);

    // The third slider clicked: channel 2 takes the period pointed at, the others keep theirs.
    click(*sliders[2]);
    // The value depends on where the click lands, so it is read back and bounded instead of being
    // fixed: it must differ from the old 15 and be at most 60.
    const uint64_t chosen = panel->periodMirror(2);
    EXPECT_NE(chosen, 15u);
    EXPECT_LE(chosen, 60u);
    // Comparing the whole array also proves that 4, 8 and 16 stayed at indexes 0, 1 and 3.
    EXPECT_EQ(clock->periods, (std::array<uint64_t, 4>{4, 8, chosen, 16}));
    // A fresh show must not bring the old 15 back into the mirror.
    show();
    EXPECT_EQ(panel->periodMirror(2), chosen);
}

} // namespace quartz_clock_panel_test
