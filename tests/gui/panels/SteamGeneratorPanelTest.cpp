// The steam generator's panel opened by using its block: the water, fuel and
// drain slots with their tool tips, the water gauge inside the heat picture,
// the flame and the energy gauge on the pushed values, and its three pages;
// coal clicked into the fuel slot reaches the generator, and fuel stacks
// tell how long they burn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/FuelRuleRegistry.h"
#include "gui/Color.h"
#include "gui/MachineHelpTab.h"
#include "gui/Page.h"
#include "gui/TabList.h"
#include "gui/ToolTip.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/DownArrow.h"
#include "gui/widgets/FlameStatusIndicator.h"
#include "gui/widgets/FluidLevelIndicator.h"
#include "gui/widgets/FuelRuleExplorer.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/PotView.h"
#include "machines/MSteamGenerator.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "panels/SteamGeneratorController.h"
#include "render/TextLayout.h"
#include "support/client/MachinePanelTest.h"

namespace steam_generator_panel_test {

// Fills the generator with water and energy but no fuel, opens its panel and checks that the
// gauges read the controller's own fields. Slots are then found by group name, and the fuel slot
// is remembered for the last part. There a click moves coal from the player's cursor into the
// machine, and world steps followed by show carry the burning state back to the panel. That order
// matters: the stored stack is compared before the world advances, the fuel batch after it.
class SteamGeneratorPanelTest : public testutil::MachinePanelTest {};

TEST_F(SteamGeneratorPanelTest, UsingTheBlockShowsThePanelAndAClickFuelsTheGenerator) {
    const Position at(2, 2, 0);
    world->put(at, "main:steamGenerator");
    auto generator = world->machineAt<MSteamGenerator>(at);
    ASSERT_NE(generator, nullptr);
    generator->getComponent<FluidComponent>().addFluid("main:water", 6000);
    generator->getComponent<ElectricComponent>().addEnergy(120);
    // Selects the first tab before the panel opens, so that the widgets looked up below belong to
    // the page on show.
    selectTab("/steam-generator/tab-list", 0);

    auto* panel = use<SteamGeneratorController>(at);
    ASSERT_NE(panel, nullptr);
    show();
    EXPECT_TRUE(testutil::hasLabel(*view, "Steam generator"));

    std::vector<PotView*> pictures = testutil::widgetsOf<PotView>(*view);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(&pictures[0]->getHeat(), &panel->getTemperature());
    // The search starts at the picture instead of the whole view, so a tank drawn elsewhere on the
    // panel would not be found.
    std::vector<FluidLevelIndicator*> tanks = testutil::widgetsOf<FluidLevelIndicator>(*pictures[0]);
    ASSERT_EQ(tanks.size(), 1u);
    EXPECT_EQ(tanks[0]->getFluidName(), "main:water");
    EXPECT_EQ(&tanks[0]->getAmount(), &panel->getWaterLevel());
    EXPECT_EQ(tanks[0]->getAmount(), 6000);
    EXPECT_EQ(tanks[0]->getMinSize(), glm::ivec2(10, 21)) << "a tank of 20000";
    std::vector<FlameStatusIndicator<uint32_t>*> flames = testutil::widgetsOf<FlameStatusIndicator<uint32_t>>(*view);
    ASSERT_EQ(flames.size(), 1u);
    // No fuel has been added yet, so the flame is checked for its binding only; a burning value
    // follows at the end of the test.
    EXPECT_EQ(&flames[0]->getRemaining(), &panel->getFuelLeft());
    EXPECT_EQ(&flames[0]->getTotal(), &panel->getFuelBatch());
    std::vector<BatteryView*> batteries = testutil::widgetsOf<BatteryView>(*view);
    ASSERT_EQ(batteries.size(), 1u);
    EXPECT_EQ(&batteries[0]->getCharge(), &panel->getStoredEnergy());
    EXPECT_EQ(batteries[0]->getCharge(), 120);
    EXPECT_EQ(batteries[0]->getCapacity(), 1000);
    EXPECT_EQ(testutil::widgetsOf<DownArrow>(*view).size(), 2u);

    // Set inside the loop when the fuel group comes up, and used for the click much later.
    ItemSlot* fuel = nullptr;
    const struct {
        const char* group;
        glm::vec4 color;
        const char* caption;
    } slots[] = {
        {"machine.water", Color::inputHighlight, "Drain water into generator"},
        {"machine.fuel", Color::fuelHighlight, "Fuel"},
        {"machine.drain", Color::rechargeHighlight, "Drain energy into battery"},
    };
    // Each group must belong to exactly one slot, and the empty slot's tip must be the colour code
    // followed by the caption. A missing slot ends the test before found[0] is read.
    for (const auto& s : slots) {
        std::vector<ItemSlot*> found;
        for (ItemSlot* slot : testutil::widgetsOf<ItemSlot>(*view))
            if (slot->getGroup() == s.group) found.push_back(slot);
        ASSERT_EQ(found.size(), 1u) << s.group;
        EXPECT_EQ(testutil::emptyToolTipOf(*found[0]), TextLayout::colorstr(s.color) + s.caption) << s.group;
        // The group is a plain char pointer; wrapping the literal in std::string compares the text
        // instead of two addresses.
        if (s.group == std::string("machine.fuel")) fuel = found[0];
    }

    std::vector<TabList*> tabs = testutil::widgetsOf<TabList>(*view);
    ASSERT_FALSE(tabs.empty());
    const std::vector<Page*>& pages = tabs.back()->getPages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0]->title, "Generator");
    EXPECT_EQ(pages[1]->title, "Fuels");
    EXPECT_EQ(testutil::widgetsOf<FuelRuleExplorer>(*pages[1]->content).size(), 1u);
    EXPECT_NE(dynamic_cast<MachineHelpTab*>(pages[2]), nullptr);

    ToolTip tip;
    ItemStack coal("main:coal", 1);
    ItemStack battery = testutil::batteryWith(5);
    // Both stacks write into the same tip. The battery goes first and must add nothing, so the
    // single line counted below can only come from the coal.
    panel->getExtraToolTipLines("player.inventory", 0, battery, tip);
    panel->getExtraToolTipLines("machine.fuel", 0, coal, tip);
    ASSERT_EQ(tip.getLines().size(), 1u);
    // The expected amount is taken from the registry, so a change to coal's burn value does not
    // break the test.
    EXPECT_EQ(tip.getLines()[0].text, "Fuel: " + std::to_string(fuelRuleRegistry.getFuelAmount(coal)));
    EXPECT_EQ(tip.getLines()[0].color, Color::fuelHighlight);

    // Coal on the cursor, clicked onto the fuel slot, goes into the generator whole.
    ASSERT_NE(fuel, nullptr);
    // The stack is placed directly on the player's cursor, and show runs before the click. The
    // slot pointer found earlier is used after that show, so the view has to keep the same widget
    // alive.
    player->getCursorStack() = ItemStack("main:coal", 4);
    show();
    click(*fuel);
    EXPECT_TRUE(player->getCursorStack().isEmpty());
    // Checked before any world step, since burning may take coal out of the slot and the count
    // would no longer be 4.
    EXPECT_EQ(generator->getComponent<ItemStorageComponent>().container.store("fuel").getStackInSlot(0),
              ItemStack("main:coal", 4));
    // The steps give the generator time to light the coal; the show after them is needed for the
    // panel to learn of the new batch.
    world->steps(2);
    show();
    EXPECT_GT(panel->getFuelBatch(), 0u) << "it burns, and the panel follows";
}

} // namespace steam_generator_panel_test
