// The grinding bowl's panel opened by a right click in a small single-player
// world: the input and output slots with their empty tool tips, the progress
// arrow bound to the pushed progress out of 20, the "Grind" button and the
// browser of what the bowl grinds; a press through the controller grinds on
// the bowl.
#include <gtest/gtest.h>

#include <memory>

#include "entities/Player.h"
#include "gui/Color.h"
#include "gui/ControllerViews.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/ProgressIndicator.h"
#include "ingame/ItemProcRuleExplorer.h"
#include "machines/MGrindingBowl.h"
#include "machines/components/ItemStorageComponent.h"
#include "panels/GrindingBowlController.h"
#include "render/TextLayout.h"
#include "support/client/MachinePanelTest.h"
#include "support/client/WidgetTree.h"

namespace grinding_bowl_panel_test {

using testutil::widgetsOf;

using GrindingBowlPanelTest = testutil::PanelWorldTest;

TEST_F(GrindingBowlPanelTest, ARightClickOpensThePanelAndItsButtonGrinds) {
    const Machine::Position at{0, 3, 0};
    auto bowl = scene.place<MGrindingBowl>(at, "main:grindingBowl");
    auto* panel = scene.rightClick<GrindingBowlController>(at);
    ASSERT_NE(panel, nullptr);
    std::unique_ptr<Widget> root(ControllerViews::build(*panel));

    const std::vector<ItemSlot*> machineSlots = testutil::machineSlotsOf(*root);
    ASSERT_EQ(machineSlots.size(), 2u);
    EXPECT_EQ(machineSlots[0]->getGroup(), "machine.input");
    EXPECT_EQ(testutil::emptyToolTipOf(*machineSlots[0]), TextLayout::colorstr(Color::inputHighlight) + "Input");
    EXPECT_EQ(machineSlots[1]->getGroup(), "machine.output");
    EXPECT_EQ(testutil::emptyToolTipOf(*machineSlots[1]), TextLayout::colorstr(Color::faded) + "Output");
    auto arrows = widgetsOf<ProgressIndicator<uint32_t>>(*root);
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(&arrows[0]->getValue(), &panel->progress);
    EXPECT_EQ(arrows[0]->getTotal(), 20u);
    bool grindButton = false;
    for (Button* button : widgetsOf<Button>(*root)) grindButton |= button->getCaption() == "Grind";
    EXPECT_TRUE(grindButton);
    auto explorers = widgetsOf<ItemProcRuleExplorer>(*root);
    ASSERT_EQ(explorers.size(), 1u);
    bool wheat = false;
    for (const auto& rule : explorers[0]->getRules())
        wheat |= rule.input == ItemStack("main:wheat", 1) && rule.output == ItemStack("main:flour", 1);
    EXPECT_TRUE(wheat) << "wheat grinds to flour";

    // The button's command, one press.
    bowl->getComponent<ItemStorageComponent>().container.store("input").setStackInSlot(0, ItemStack("main:wheat", 4));
    panel->grind();
    EXPECT_EQ(bowl->getProgress(), 1u);
    scene.step();
    EXPECT_EQ(panel->progress, 1u);
}

} // namespace grinding_bowl_panel_test
