// The crate's panel opened by using its block in a single-player world:
// the tree the client builds (60 slots in six columns of ten, numbered down
// each column) and a stack clicked into the crate; then the same move in a
// real window, by X pointer clicks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/ControllerViews.h"
#include "gui/widgets/ItemSlot.h"
#include "machines/MCrate.h"
#include "panels/CrateController.h"
#include "support/MachinePanelWorld.h"
#include "support/client/MachinePanelTest.h"
#include "support/client/WidgetTree.h"
#include "support/client/WidgetWindowTest.h"

namespace crate_panel_test {

using testutil::slotOf;
using testutil::widgetsOf;

class CratePanelTest : public testutil::MachinePanelTest {};

// Checks the numbering and the geometry together, since a click is aimed by position but the stack
// is stored by slot number. show() has to come first because the positions are read from the
// laid-out tree.
TEST_F(CratePanelTest, UsingItShowsSixtySlotsInSixColumnsAndAClickFillsOne) {
    const Position at{2, 0, 0};
    world->put(at, "main:crate");
    auto crate = world->machineAt<MCrate>(at);
    ASSERT_NE(crate, nullptr);
    auto* panel = use<CrateController>(at);
    ASSERT_NE(panel, nullptr);
    show();

    std::vector<ItemSlot*> slots;
    for (ItemSlot* slot : widgetsOf<ItemSlot>(*view))
        if (slot->getGroup().rfind("machine.", 0) == 0) slots.push_back(slot);
    ASSERT_EQ(slots.size(), 60u);
    // Slot 13 is compared with 12: same x, greater y. Slot 20 starts a column, so it is compared
    // with 10, the head of the previous one: greater x, same y. Slot 0 has no neighbour to compare
    // with.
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
    EXPECT_TRUE(testutil::hasLabel(*view, "Crate"));

    const ItemStack sticks("main:stick", 12);
    player->inventory().setStackInSlot(2, sticks);
    show();
    click(*slotOf(*view, "player.inventory", 2));
    // Slot 37 lies in the fourth column, eighth from the top, so a layout that numbered along rows
    // would put it elsewhere.
    click(*slotOf(*view, "machine.items", 37));
    EXPECT_EQ(testutil::MachinePanelWorld::store(*crate, "items").getStackInSlot(37), sticks);
    EXPECT_TRUE(player->getCursorStack().isEmpty());
}

class CratePanelWindowTest : public testutil::WidgetWindowTest {
protected:
    // Destroyed only after TearDown, so the controller outlives the widgets built on it.
    testutil::MachinePanelWorld scene;
};

TEST_F(CratePanelWindowTest, APlayerClicksAStackIntoTheCrate) {
    ControllerViews::registerAll();
    const Machine::Position at{2, 0, 0};
    auto* panel = scene.openAt<CrateController>(at, "main:crate");
    ASSERT_NE(panel, nullptr);
    auto crate = scene.world->machineAt<MCrate>(at);
    const ItemStack sticks("main:stick", 12);
    // The stack is added after the panel was opened, so the panel does not know of it yet; the
    // wait below lasts until its copy of slot 0 is filled.
    scene.player->inventory().setStackInSlot(0, sticks);
    // The window takes the tree over, but the pointer is kept to look up slots in it.
    Widget* tree = ControllerViews::build(*panel);
    show(tree);
    afterPass = [&] { scene.stepPanel(); };
    ASSERT_TRUE(passUntil([&] { return !panel->getStack("player.inventory", 0).isEmpty(); }));

    ItemSlot* from = slotOf(*tree, "player.inventory", 0);
    ItemSlot* into = slotOf(*tree, "machine.items", 53);
    // Both slots are dereferenced for their middle, so a failed lookup must stop the test here.
    ASSERT_TRUE(from && into);
    // The cursor must hold the sticks before the second click, or there would be nothing to put
    // down.
    ASSERT_TRUE(clickAt(testutil::middleOf(*from), [&] { return scene.player->getCursorStack() == sticks; }))
        << "the stack was not picked up";
    ASSERT_TRUE(clickAt(testutil::middleOf(*into), [&] {
        return scene.store(*crate, "items").getStackInSlot(53) == sticks;
    })) << "the stack did not go into the crate";
    // Cursor and source slot must both be empty: the twelve sticks were moved, not copied, and
    // none were left behind.
    EXPECT_TRUE(scene.player->getCursorStack().isEmpty());
    EXPECT_TRUE(scene.player->inventory().getStackInSlot(0).isEmpty());
}

} // namespace crate_panel_test
