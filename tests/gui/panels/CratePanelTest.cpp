// The crate's panel opened by a right click on its block in a single-player
// world: the tree the client builds (60 slots in six columns of ten,
// numbered down each column) and a stack moved into the crate with the slot
// widgets; then the same move in a real window, by X pointer clicks.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/ControllerViews.h"
#include "gui/widgets/ItemSlot.h"
#include "machines/MCrate.h"
#include "panels/CrateController.h"
#include "support/MachinePanelWorld.h"
#include "support/client/GuiTest.h"
#include "support/client/WidgetTree.h"
#include "support/client/WidgetWindowTest.h"

namespace crate_panel_test {

using testutil::widgetsOf;

ItemSlot* slotOf(Widget& tree, const std::string& group, int slot) {
    for (ItemSlot* found : widgetsOf<ItemSlot>(tree))
        if (found->getGroup() == group && found->getSlot() == slot) return found;
    return nullptr;
}

class CratePanelTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ControllerViews::registerAll();
    }
    static void press(Widget& widget, uint8_t button) {
        widget.onResize(widget.getMinSize());
        widget.onMouseMoved({1, 1});
        widget.onMouseDown(button);
        widget.onMouseUp(button);
    }

    testutil::MachinePanelWorld scene;
};

TEST_F(CratePanelTest, ARightClickOpensSixtySlotsInSixColumnsAndASlotClickFillsOne) {
    const Machine::Position at{2, 0, 0};
    auto* panel = scene.openAt<CrateController>(at, "main:crate");
    ASSERT_NE(panel, nullptr);
    auto crate = scene.world->machineAt<MCrate>(at);
    scene.stepPanel();
    std::unique_ptr<Widget> tree(ControllerViews::build(*panel));
    drawRoot(*tree, {480, 270});

    std::vector<ItemSlot*> slots;
    for (ItemSlot* slot : widgetsOf<ItemSlot>(*tree))
        if (slot->getGroup().rfind("machine.", 0) == 0) slots.push_back(slot);
    ASSERT_EQ(slots.size(), 60u);
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(slots[i]->getGroup(), "machine.items");
        EXPECT_EQ(slots[i]->getSlot(), i) << "in the tree's order";
        // Down a column of ten, then the next column to the right.
        if (i % 10 != 0) {
            EXPECT_EQ(slots[i]->absPos.x, slots[i - 1]->absPos.x) << i;
            EXPECT_GT(slots[i]->absPos.y, slots[i - 1]->absPos.y) << i;
        } else if (i > 0) {
            EXPECT_GT(slots[i]->absPos.x, slots[i - 10]->absPos.x) << i;
            EXPECT_EQ(slots[i]->absPos.y, slots[i - 10]->absPos.y) << i;
        }
    }
    EXPECT_EQ(testutil::labelTexts(*tree), std::vector<std::string>{"Crate"});

    const ItemStack sticks("main:stick", 12);
    scene.player->inventory().setStackInSlot(2, sticks);
    scene.stepPanel();
    press(*slotOf(*tree, "player.inventory", 2), 1);
    press(*slotOf(*tree, "machine.items", 37), 1);
    EXPECT_EQ(scene.store(*crate, "items").getStackInSlot(37), sticks);
    EXPECT_TRUE(scene.player->getCursorStack().isEmpty());
}

class CratePanelWindowTest : public testutil::WidgetWindowTest {
protected:
    testutil::MachinePanelWorld scene;
};

TEST_F(CratePanelWindowTest, APlayerClicksAStackIntoTheCrate) {
    ControllerViews::registerAll();
    const Machine::Position at{2, 0, 0};
    auto* panel = scene.openAt<CrateController>(at, "main:crate");
    ASSERT_NE(panel, nullptr);
    auto crate = scene.world->machineAt<MCrate>(at);
    const ItemStack sticks("main:stick", 12);
    scene.player->inventory().setStackInSlot(0, sticks);
    Widget* tree = ControllerViews::build(*panel);
    show(tree);
    afterPass = [&] { scene.stepPanel(); };
    ASSERT_TRUE(passUntil([&] { return !panel->getStack("player.inventory", 0).isEmpty(); }));

    ItemSlot* from = slotOf(*tree, "player.inventory", 0);
    ItemSlot* into = slotOf(*tree, "machine.items", 53);
    ASSERT_TRUE(from && into);
    ASSERT_TRUE(clickAt(testutil::middleOf(*from), [&] { return scene.player->getCursorStack() == sticks; }))
        << "the stack was not picked up";
    ASSERT_TRUE(clickAt(testutil::middleOf(*into), [&] {
        return scene.store(*crate, "items").getStackInSlot(53) == sticks;
    })) << "the stack did not go into the crate";
    EXPECT_TRUE(scene.player->getCursorStack().isEmpty());
    EXPECT_TRUE(scene.player->inventory().getStackInSlot(0).isEmpty());
}

} // namespace crate_panel_test
