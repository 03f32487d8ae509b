// The pots' panel opened by using an iron pot's block: its title learnt from
// the first push, the input, output and fuel slots, the heat picture, the
// progress arrow against the iron pot's batch and the flame; the fuels and
// recipe pages; coal clicked into the fuel slot reaches the pot.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "content/FuelRuleRegistry.h"
#include "content/SmeltingRuleRegistry.h"
#include "gui/Color.h"
#include "gui/Page.h"
#include "gui/ToolTip.h"
#include "gui/widgets/FlameStatusIndicator.h"
#include "gui/widgets/FuelRuleExplorer.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/PotView.h"
#include "gui/widgets/ProgressIndicator.h"
#include "ingame/ItemProcRuleExplorer.h"
#include "machines/MPot.h"
#include "machines/components/ItemStorageComponent.h"
#include "panels/PotController.h"
#include "render/Font.h"
#include "render/Material.h"
#include "render/TextLayout.h"
#include "support/client/MachinePanelTest.h"

namespace pot_panel_test {

class PotPanelTest : public testutil::MachinePanelTest {};

TEST_F(PotPanelTest, UsingAnIronPotShowsItsPanelAndAClickFuelsIt) {
    const Position at(2, 2, 0);
    world->put(at, "main:ironPot");
    auto pot = world->machineAt<MPot>(at);
    ASSERT_NE(pot, nullptr);
    pot->temperature = 2100;
    pot->progress = 450;
    pot->fuelLeft = 12;
    pot->fuelTotal = 30;
    ItemStore& input = pot->getComponent<ItemStorageComponent>().container.store("input");
    input.setStackInSlot(0, ItemStack("main:ironDust", 3));
    selectTab("/pot/tab-list", 0);

    auto* panel = use<PotController>(at);
    ASSERT_NE(panel, nullptr);
    drawRoot(*view, {480, 300});
    EXPECT_TRUE(recorder.findText(Font::generic, "Stone Pot")) << "until the first push";
    show();
    EXPECT_TRUE(recorder.findText(Font::generic, "Iron Pot"));
    EXPECT_FALSE(recorder.findText(Font::generic, "Stone Pot"));

    std::vector<PotView*> pictures = testutil::widgetsOf<PotView>(*view);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(&pictures[0]->getHeat(), &panel->getTemperature());
    EXPECT_EQ(pictures[0]->getHeat(), 2100u);
    std::vector<ProgressIndicator<uint32_t>*> arrows = testutil::widgetsOf<ProgressIndicator<uint32_t>>(*view);
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(&arrows[0]->getValue(), &panel->getProgress());
    EXPECT_EQ(arrows[0]->getValue(), 450u);
    EXPECT_EQ(arrows[0]->getTotal(), 900u) << "an iron pot's batch";
    std::vector<FlameStatusIndicator<uint32_t>*> flames = testutil::widgetsOf<FlameStatusIndicator<uint32_t>>(*view);
    ASSERT_EQ(flames.size(), 1u);
    EXPECT_EQ(flames[0]->getRemaining(), 12u);
    EXPECT_EQ(&flames[0]->getTotal(), &panel->getFuelTotal());

    // The input and output inside the picture, the fuel slot below.
    ItemSlot* fuel = nullptr;
    const struct {
        glm::vec4 color;
        const char* caption;
        bool inPicture;
    } slots[] = {
        {Color::inputHighlight, "Input", true}, {Color::faded, "Output", true}, {Color::fuelHighlight, "Fuel", false}};
    std::vector<ItemSlot*> inPicture = testutil::widgetsOf<ItemSlot>(*pictures[0]);
    for (const auto& s : slots) {
        std::vector<ItemSlot*> found;
        for (ItemSlot* slot : testutil::widgetsOf<ItemSlot>(*view))
            if (testutil::emptyToolTipOf(*slot) == TextLayout::colorstr(s.color) + s.caption) found.push_back(slot);
        ASSERT_EQ(found.size(), 1u) << s.caption;
        bool inside = std::find(inPicture.begin(), inPicture.end(), found[0]) != inPicture.end();
        EXPECT_EQ(inside, s.inPicture) << s.caption;
        if (s.caption == std::string("Input")) {
            EXPECT_EQ(found[0]->getStack().getStackSize(), 3);
        }
        if (s.caption == std::string("Fuel")) fuel = found[0];
    }

    // The fuels and the smelting recipes: every stack that smelts, with its result.
    selectTab("/pot/tab-list", 1);
    EXPECT_EQ(testutil::widgetsOf<FuelRuleExplorer>(*view).size(), 1u);
    selectTab("/pot/tab-list", 2);
    std::vector<ItemProcRuleExplorer*> recipes = testutil::widgetsOf<ItemProcRuleExplorer>(*view);
    ASSERT_EQ(recipes.size(), 1u);
    ASSERT_FALSE(recipes[0]->getRules().empty());
    for (const auto& rule : recipes[0]->getRules()) {
        EXPECT_TRUE(smeltingRuleRegistry.canSmelt(rule.input));
        EXPECT_EQ(rule.output, smeltingRuleRegistry.getSmeltingResult(rule.input));
    }
    selectTab("/pot/tab-list", 0);

    // Tool tips: what a stack smelts to, and how long a fuel burns.
    ToolTip tip;
    ItemStack dust("main:ironDust", 1);
    panel->getExtraToolTipLines("player.inventory", 0, dust, tip);
    ItemStack coal("main:coal", 1);
    panel->getExtraToolTipLines("player.inventory", 0, coal, tip);
    ASSERT_EQ(tip.getLines().size(), 2u);
    EXPECT_EQ(tip.getLines()[0].text, "Smelts to 1 " + smeltingRuleRegistry.getSmeltingResult(dust).getDisplayName());
    EXPECT_EQ(tip.getLines()[1].text, "Fuel: " + std::to_string(fuelRuleRegistry.getFuelAmount(coal)));
    EXPECT_EQ(tip.getLines()[0].color, Color::inputHighlight);
    EXPECT_EQ(tip.getLines()[1].color, Color::fuelHighlight);

    // Coal on the cursor, clicked onto the fuel slot, goes into the pot.
    ASSERT_NE(fuel, nullptr);
    player->getCursorStack() = ItemStack("main:coal", 4);
    show();
    click(*fuel);
    EXPECT_TRUE(player->getCursorStack().isEmpty());
    EXPECT_EQ(pot->getComponent<ItemStorageComponent>().container.store("fuel").getStackInSlot(0),
              ItemStack("main:coal", 4));
}

} // namespace pot_panel_test
