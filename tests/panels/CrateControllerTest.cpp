// The crate's panel, opened by a right click in a single-player world: the
// table of slot operations as the slot widgets send them, each counting
// every item (the player's stores and cursor, the crate while it stands,
// the stacks lying in the world) before and after, with full stores on
// either side and a crate broken while its panel is open.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "entities/ItemEntity.h"
#include "machines/MCrate.h"
#include "panels/CrateController.h"
#include "support/MachinePanelWorld.h"

namespace crate_controller_test {

using Census = std::map<std::string, int>;

// Every case is judged by the same sum: a census of item counts by kind, taken before the
// operations, must be equal after them and after the next step. The case's own check then tells
// where the items ended up, which the census alone cannot.
class CrateControllerTest : public ::testing::Test, protected testutil::MachinePanelWorld {
protected:
    // Every item there is, by kind.
    Census census(const std::shared_ptr<MCrate>& crate) {
        // A kind gets an entry only when a non-empty stack of it is found, so two censuses are
        // equal only if they hold the same kinds with the same totals. Moving or splitting a stack
        // leaves them equal: 7 apples in one slot count the same as 3 in the crate and 4 on the
        // cursor.
        Census counted;
        auto add = [&](const ItemStack& stack) {
            if (!stack.isEmpty()) counted[stack.getItem()->getName()] += stack.getStackSize();
        };
        for (ItemStore* own : {&player->inventory(), &player->equipment(), &player->trash()})
            for (int slot = 0; slot < own->getNumSlots(); ++slot) add(own->getStackInSlot(slot));
        add(player->getCursorStack());
        // A broken crate's stacks lie in the world.
        if (!crate->isDetached())
            for (int slot = 0; slot < items(*crate).getNumSlots(); ++slot) add(items(*crate).getStackInSlot(slot));
        // Only item entities hold a stack to count; the cast passes over any other entity, such as
        // a player.
        world->forEachEntity([&](std::shared_ptr<Entity> entity) {
            if (auto* item = dynamic_cast<ItemEntity*>(entity.get())) add(item->getStack());
        });
        return counted;
    }
    static ItemStore& items(Machine& crate) { return store(crate, "items"); }
    // Empties what the census counts outside the crate, so that no stack from an earlier case
    // enters the next one's totals. Crates of earlier cases are left standing with their contents.
    void clearAll() {
        player->detachAllControllers();
        for (ItemStore* own : {&player->inventory(), &player->equipment(), &player->trash()})
            for (int slot = 0; slot < own->getNumSlots(); ++slot) own->setStackInSlot(slot, ItemStack());
        player->getCursorStack() = ItemStack();
        // The ids are gathered first and despawned after the walk, so that the world's entities
        // are not changed while they are being iterated.
        std::vector<uint64_t> dropped;
        world->forEachEntity([&](std::shared_ptr<Entity> entity) {
            if (dynamic_cast<ItemEntity*>(entity.get())) dropped.push_back(entity->getId());
        });
        for (uint64_t id : dropped) world->despawnEntity(id);
    }
    // The limit depends on the kind and is asked of the stack itself, so a stack of one is made
    // first and then filled up.
    static ItemStack full(const char* kind) {
        ItemStack stack(kind, 1);
        stack.setStackSize(stack.getMaxStackSize());
        return stack;
    }
};

TEST_F(CrateControllerTest, SlotOperationsNeitherMakeNorLoseItems) {
    using Arrange = std::function<void(ItemStore& inventory, ItemStore& crate, ItemStack& cursor)>;
    using Act = std::function<void(CrateController&)>;
    using Check = std::function<void(ItemStore& inventory, ItemStore& crate, ItemStack& cursor)>;
    const ItemStack sticks10("main:stick", 10);
    const struct {
        const char* name;
        Arrange arrange;
        // If true, the crate is replaced by air after the arrangement and the first census, while
        // the panel is still open.
        bool breakCrate; // before the operations
        Act act;
        Check check;
    } cases[] = {
        {"picked up from the inventory and put into the crate's last slot",
         [&](ItemStore& inv, ItemStore&, ItemStack&) { inv.setStackInSlot(0, sticks10); }, false,
         [](CrateController& p) {
             // The first click lifts the sticks onto the cursor, the second sets them down. Slot
             // 59 is the last valid one; 60 is refused in a later case.
             p.onSlotLeftClick("player.inventory", 0);
             p.onSlotLeftClick("machine.items", 59);
         },
         [&](ItemStore& inv, ItemStore& crate, ItemStack& cursor) {
             EXPECT_EQ(crate.getStackInSlot(59), sticks10);
             EXPECT_TRUE(inv.getStackInSlot(0).isEmpty());
             EXPECT_TRUE(cursor.isEmpty());
         }},
        {"half of a crate stack taken with the right button",
         [](ItemStore&, ItemStore& crate, ItemStack&) { crate.setStackInSlot(3, ItemStack("main:apple", 7)); }, false,
         [](CrateController& p) { p.onSlotRightClick("machine.items", 3); },
         [](ItemStore&, ItemStore& crate, ItemStack& cursor) {
             // An odd stack splits with the larger part on the cursor: of 7 apples 4 are taken and
             // 3 stay.
             EXPECT_EQ(crate.getStackInSlot(3).getStackSize(), 3);
             EXPECT_EQ(cursor.getStackSize(), 4);
         }},
        {"shift-clicked into a full crate",
         [&](ItemStore& inv, ItemStore& crate, ItemStack&) {
             // With full coal stacks in every slot there is neither a free slot nor a stick stack
             // to merge with, so the shift-click must leave all 10 sticks where they were.
             for (int slot = 0; slot < crate.getNumSlots(); ++slot) crate.setStackInSlot(slot, full("main:coal"));
             inv.setStackInSlot(4, sticks10);
         },
         false, [](CrateController& p) { p.onSlotLeftClick("player.inventory", 4, true); },
         [&](ItemStore& inv, ItemStore&, ItemStack&) { EXPECT_EQ(inv.getStackInSlot(4), sticks10); }},
        {"shift-clicked out of the crate into a full inventory",
         [&](ItemStore& inv, ItemStore& crate, ItemStack&) {
             for (int slot = 0; slot < inv.getNumSlots(); ++slot) inv.setStackInSlot(slot, full("main:coal"));
             crate.setStackInSlot(0, sticks10);
         },
         false, [](CrateController& p) { p.onSlotLeftClick("machine.items", 0, true); },
         [&](ItemStore&, ItemStore& crate, ItemStack&) { EXPECT_EQ(crate.getStackInSlot(0), sticks10); }},
        {"shift-clicked out of the crate into an inventory with room for three",
         [&](ItemStore& inv, ItemStore& crate, ItemStack&) {
             for (int slot = 0; slot < inv.getNumSlots(); ++slot) inv.setStackInSlot(slot, full("main:coal"));
             ItemStack almost = full("main:stick");
             // The only room is in this stick stack, 3 short of its limit, so of the 10 sticks 3
             // move and 7 stay in the crate.
             almost.setStackSize(almost.getStackSize() - 3);
             inv.setStackInSlot(49, almost);
             crate.setStackInSlot(0, sticks10);
         },
         false, [](CrateController& p) { p.onSlotLeftClick("machine.items", 0, true); },
         [&](ItemStore& inv, ItemStore& crate, ItemStack&) {
             EXPECT_EQ(crate.getStackInSlot(0).getStackSize(), 7);
             EXPECT_EQ(inv.getStackInSlot(49), full("main:stick"));
         }},
        {"slots past the crate's end and a group nobody bound",
         [&](ItemStore&, ItemStore& crate, ItemStack& cursor) {
             // The loaded cursor and the apples in slot 0 give a wrongly accepted click something
             // to move, so that it would show in the check.
             cursor = sticks10;
             crate.setStackInSlot(0, ItemStack("main:apple", 2));
         },
         false,
         [](CrateController& p) {
             p.onSlotLeftClick("machine.items", 60);
             p.onSlotRightClick("machine.items", 1000);
             p.onSlotLeftClick("machine.items", 60, true);
             // These two go straight to the operations. The group here lacks the final s of the
             // bound one, and the slot below is the largest 32-bit value, which would turn into -1
             // as a signed int.
             p.leftClickOp("machine.item", 0);
             p.shiftClickOp("machine.items", 0xFFFFFFFFu);
         },
         [&](ItemStore&, ItemStore& crate, ItemStack& cursor) {
             EXPECT_EQ(cursor, sticks10);
             EXPECT_EQ(crate.getStackInSlot(0), ItemStack("main:apple", 2));
         }},
        {"the broken crate's slot clicked and shift-clicked",
         [](ItemStore&, ItemStore& crate, ItemStack&) { crate.setStackInSlot(0, ItemStack("main:apple", 5)); }, true,
         [](CrateController& p) {
             // The 5 apples already lie in the world, so a click that still took them from the
             // crate's store would bring the census to 10.
             p.onSlotLeftClick("machine.items", 0);
             p.onSlotRightClick("machine.items", 0);
             p.onSlotLeftClick("machine.items", 0, true);
         },
         [](ItemStore& inv, ItemStore&, ItemStack& cursor) {
             EXPECT_TRUE(cursor.isEmpty());
             EXPECT_TRUE(inv.getStackInSlot(0).isEmpty());
         }},
        {"a stack put onto the broken crate",
         [&](ItemStore&, ItemStore&, ItemStack& cursor) { cursor = sticks10; }, true,
         [](CrateController& p) { p.onSlotLeftClick("machine.items", 1); },
         [](ItemStore&, ItemStore& crate, ItemStack&) { EXPECT_TRUE(crate.getStackInSlot(1).isEmpty()); }},
        {"shift-clicked from the inventory toward the broken crate",
         [&](ItemStore& inv, ItemStore&, ItemStack&) { inv.setStackInSlot(0, sticks10); }, true,
         [](CrateController& p) { p.onSlotLeftClick("player.inventory", 0, true); },
         [&](ItemStore& inv, ItemStore&, ItemStack&) { EXPECT_EQ(inv.getStackInSlot(0), sticks10); }},
    };
    // Each case gets a position of its own along x, so it never opens a crate that an earlier case
    // filled.
    int x = -8;
    for (const auto& c : cases) {
        // The checks inside the lambdas do not name their case; the trace adds it to their
        // failures.
        SCOPED_TRACE(c.name);
        clearAll();
        const Position at{x++, 2, 0};
        auto* panel = openAt<CrateController>(at, "main:crate");
        ASSERT_NE(panel, nullptr);
        // This shared pointer keeps the machine alive after its block is gone, so its store can
        // still be read in the check and its detached state in the census.
        auto crate = world->machineAt<MCrate>(at);
        ASSERT_NE(crate, nullptr);
        c.arrange(player->inventory(), items(*crate), player->getCursorStack());
        stepPanel();
        const Census before = census(crate);
        // Breaking comes after the first census, so the comparison below also proves that breaking
        // spills every stack exactly once. No step runs before the operations, so they meet a
        // panel that is still open on a crate already gone.
        if (c.breakCrate) world->put(at, "main:air");
        EXPECT_EQ(census(crate), before) << "the broken crate's stacks lie in the world";
        c.act(*panel);
        c.check(player->inventory(), items(*crate), player->getCursorStack());
        EXPECT_EQ(census(crate), before);
        // The panel of a broken crate closes in this step, so the panel pointer must not be used
        // from here on. The panel of a standing crate must stay open.
        stepPanel();
        EXPECT_EQ(player->getControllerChannel(0)->getController() == nullptr, c.breakCrate) << "a broken crate's panel closes";
        EXPECT_EQ(census(crate), before) << "after the step";
    }
}

} // namespace crate_controller_test
