// The engineering table's panel opened by a right click on the block in a
// single-player world: its slots, gauges and controls bound to the pushed
// state, its switch and a recipe of the table's list reaching the table.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "content/ItemRecipeRegistry.h"
#include "gui/ControllerViews.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/DataInputTable.h"
#include "gui/widgets/DataOutputTable.h"
#include "gui/widgets/Explorer.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/ProgressIndicator.h"
#include "gui/widgets/Switch.h"
#include "machines/MEngineeringTable.h"
#include "panels/EngineeringTableController.h"
#include "platform/SdlKeycodes.h"
#include "support/MachinePanelWorld.h"
#include "support/client/CounterFont.h"
#include "support/client/GuiTest.h"
#include "support/client/WidgetTree.h"

namespace engineering_table_panel_test {

using testutil::widgetsOf;

// A test here starts with the counter font loaded and the controller views registered, so a panel
// it opens can be built into widgets and drawn.
class EngineeringTablePanelTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        testutil::loadCounterFont();
        ControllerViews::registerAll();
    }
};

// A recipe of the table's own level with two inputs or more.
const ItemRecipe* tableRecipe() {
    // Takes the first match and returns null when there is none, which the test asserts against.
    // The level is compared again on each hit, so the result does not rest on how search treats
    // its level argument.
    for (ItemRecipe* recipe : itemRecipeRegistry.search(ItemRecipe::Level::EngineeringTable, ""))
        if (recipe->identity.level == ItemRecipe::Level::EngineeringTable && recipe->identity.inputs.size() >= 2)
            return recipe;
    return nullptr;
}

TEST_F(EngineeringTablePanelTest, ARightClickOpensItsSlotsGaugesAndControlsAndTheSwitchReachesTheTable) {
    testutil::MachinePanelWorld w;
    w.world->put({0, 0, 0}, "main:engineeringTable");
    auto table = w.world->machineAt<MEngineeringTable>({0, 0, 0});
    ASSERT_TRUE(table);
    const ItemRecipe* recipe = tableRecipe();
    ASSERT_NE(recipe, nullptr);
    // Set before the click, so the state first pushed to the panel already carries a recipe, and
    // the output stack and the input entries have something to show.
    table->setRecipe(recipe->identity.id);

    auto* panel = w.rightClick<EngineeringTableController>({0, 0, 0});
    ASSERT_NE(panel, nullptr);
    w.stepPanel();
    EXPECT_EQ(panel->outputStack.getItem(), recipe->identity.output.getItem()) << "the first update pushes the recipe";
    std::unique_ptr<Widget> root(ControllerViews::build(*panel));
    drawRoot(*root, {480, 300});

    // Counting through operator[] makes a group without slots read as 0, so a missing group fails
    // its check below.
    std::map<std::string, int> slotsByGroup;
    for (ItemSlot* slot : widgetsOf<ItemSlot>(*root)) ++slotsByGroup[slot->getGroup()];
    EXPECT_EQ(slotsByGroup["machine.input"], 18);
    EXPECT_EQ(slotsByGroup["machine.output"], 18);
    EXPECT_EQ(slotsByGroup["machine.recharge"], 1);
    EXPECT_EQ(slotsByGroup["player.inventory"], 50);

    auto progress = widgetsOf<ProgressIndicator<int>>(*root);
    ASSERT_EQ(progress.size(), 1u);
    // Compares addresses, not values: the gauge must read the controller's own field, so later
    // pushes reach it without rebuilding the tree.
    EXPECT_EQ(&progress[0]->getValue(), &panel->progress);
    EXPECT_EQ(progress[0]->getTotal(), 60);
    auto batteries = widgetsOf<BatteryView>(*root);
    ASSERT_EQ(batteries.size(), 1u);
    EXPECT_EQ(batteries[0]->getCapacity(), 1000);
    EXPECT_EQ(widgetsOf<Explorer<ItemRecipe*>>(*root).size(), 1u) << "the recipe book";
    EXPECT_EQ(widgetsOf<DataInputTable>(*root).size(), 1u);
    // A recipe with two inputs gives 1 + 2 = 3 entries.
    EXPECT_EQ(widgetsOf<DataOutputTable::Entry>(*root).size(), 1 + recipe->identity.inputs.size())
        << "power, then one per input";
    EXPECT_TRUE(testutil::hasLabel(*root, "Engineering table"));
    EXPECT_TRUE(testutil::hasLabel(*root, "Not enough power:"));
    EXPECT_TRUE(testutil::hasLabel(*root, "Selected recipe:"));

    // The switch, as a key press on it flips it.
    auto switches = widgetsOf<Switch>(*root);
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_FALSE(switches[0]->isOn());
    switches[0]->onKeyDown(KeySpace);
    // Checked before the next step, so the key press itself must have switched the table on. The
    // step that follows then shows that the pushed state agrees.
    EXPECT_TRUE(table->isSwitchedOn());
    w.stepPanel();
    EXPECT_TRUE(switches[0]->isOn());
    // The widgets refer to fields of the controller, so the tree is destroyed while the world is
    // still alive.
    root.reset();
}

} // namespace engineering_table_panel_test
