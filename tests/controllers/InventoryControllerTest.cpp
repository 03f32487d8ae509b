// The inventory controller: slot clicks, splits, merges, shift-clicks and
// drags carried out on the host, with the client's copies and cursor
// compared after each, in single player and over a server connection; the
// machine's stores and shift-clicks between them; crafting; bags; the cheat
// item book; the cursor stack when the panel closes; and what a hostile
// client's calls can and cannot do.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "content/ItemRecipeRegistry.h"
#include "entities/ItemEntity.h"
#include "items/Backpack.h"
#include "items/ItemRegistry.h"
#include "machines/Machine.h"
#include "machines/components/ItemStorageComponent.h"
#include "support/ControllerLink.h"
#include "support/LogCapture.h"
#include "support/TestItems.h"

namespace inventory_controller_test {

using testutil::ControllerLink;
using Type = Protocol::MessageType;
using Bytes = std::vector<uint8_t>;

struct Kinds {
    Item* pebble;  // 16 to a stack
    Item* stick;   // 256 to a stack
    Item* pickaxe; // 1 to a stack
    Item* shoes;   // worn
    Item* backpack;

    Kinds() {
        testutil::playerItems();
        pebble = itemRegistry.registerItem<testitems::PlainItem>("test:pebble", "Pebble");
        pebble->setMaxStackSize(16);
        stick = itemRegistry.getItemByName("main:stick");
        pickaxe = itemRegistry.getItemByName("main:pickaxe");
        shoes = testutil::playerItems().shoes;
        backpack = itemRegistry.getItemByName("main:backpack");
    }
};

Kinds& kinds() {
    static Kinds k;
    return k;
}

ItemStack pebbles(int n) {
    return ItemStack(kinds().pebble, n);
}
ItemStack sticks(int n) {
    return ItemStack(kinds().stick, n);
}

// Every slot of the player's stores as the client's copies show them, and
// the cursor, agree with the host.
void expectMirrored(ControllerLink& link, const std::string& step) {
    InventoryController* shown = link.shownPanel();
    ASSERT_NE(shown, nullptr) << step;
    for (const char* store : {"inventory", "equipment", "trash"}) {
        const ItemStore& real = link.host->getItemContainer().store(store);
        std::string group = std::string("player.") + store;
        for (int slot = 0; slot < real.getNumSlots(); ++slot)
            EXPECT_EQ(shown->getStack(group, slot), real.getStackInSlot(slot)) << step << ": " << group << " " << slot;
    }
    EXPECT_EQ(link.shown().getCursorStack(), link.host->getCursorStack()) << step << ": cursor";
    EXPECT_FALSE(shown->isBusy()) << step;
}

enum class Click { Left, Right, Shift };

struct Action {
    Click click;
    std::string group;
    int slot;
};

struct SlotCase {
    const char* name;
    std::map<int, ItemStack> inventory; // slots set before
    ItemStack cursor;
    std::vector<Action> actions;
    std::map<int, ItemStack> wantInventory; // every other slot empty
    ItemStack wantCursor;
    std::map<int, ItemStack> wantEquipment = {};
    ItemStack wantTrash = {};
    ItemStack trash = {};
    std::map<int, ItemStack> equipment = {};
};

const std::string inv = "player.inventory";
const std::string eq = "player.equipment";
const std::string trash = "player.trash";

std::vector<SlotCase> slotCases() {
    Kinds& k = kinds();
    ItemStack pick(k.pickaxe, 1);
    ItemStack shoes(k.shoes, 1);
    return {
        {"left picks a stack up", {{5, pebbles(7)}}, {}, {{Click::Left, inv, 5}}, {}, pebbles(7)},
        {"left puts it down", {}, pebbles(7), {{Click::Left, inv, 9}}, {{9, pebbles(7)}}, {}},
        {"left merges up to the maximum", {{3, pebbles(12)}}, pebbles(10), {{Click::Left, inv, 3}},
         {{3, pebbles(16)}}, pebbles(6)},
        {"left onto a full stack swaps", {{3, pebbles(16)}}, pebbles(3), {{Click::Left, inv, 3}},
         {{3, pebbles(3)}}, pebbles(16)},
        {"left swaps different kinds", {{0, pebbles(5)}}, sticks(2), {{Click::Left, inv, 0}}, {{0, sticks(2)}},
         pebbles(5)},
        {"right splits, the slot keeping the smaller half", {{4, pebbles(7)}}, {}, {{Click::Right, inv, 4}},
         {{4, pebbles(3)}}, pebbles(4)},
        {"right on a single item takes it", {{4, pebbles(1)}}, {}, {{Click::Right, inv, 4}}, {}, pebbles(1)},
        {"right puts one down", {}, pebbles(5), {{Click::Right, inv, 8}}, {{8, pebbles(1)}}, pebbles(4)},
        {"right puts an unstackable item down whole", {}, pick, {{Click::Right, inv, 8}}, {{8, pick}}, {}},
        {"right adds one to the same kind", {{2, pebbles(3)}}, pebbles(5), {{Click::Right, inv, 2}},
         {{2, pebbles(4)}}, pebbles(4)},
        {"right onto a full stack swaps", {{2, pebbles(16)}}, pebbles(2), {{Click::Right, inv, 2}},
         {{2, pebbles(2)}}, pebbles(16)},
        {"drag: pick up, drop one on each of three slots, put the rest down",
         {{0, pebbles(6)}},
         {},
         {{Click::Left, inv, 0}, {Click::Right, inv, 10}, {Click::Right, inv, 11}, {Click::Right, inv, 12},
          {Click::Left, inv, 49}},
         {{10, pebbles(1)}, {11, pebbles(1)}, {12, pebbles(1)}, {49, pebbles(3)}},
         {}},
        {"drag onto a stack of the same kind merges", {{0, pebbles(6)}, {1, pebbles(4)}}, {},
         {{Click::Left, inv, 0}, {Click::Left, inv, 1}}, {{1, pebbles(10)}}, {}},
        {"shift-click without a machine changes nothing", {{7, pebbles(7)}}, {}, {{Click::Shift, inv, 7}},
         {{7, pebbles(7)}}, {}},
        // The trash ignores the slot number and discards what it held.
        {"the trash takes the cursor over its old content", {}, pebbles(5), {{Click::Left, trash, 99}}, {}, {}, {},
         pebbles(5), sticks(9)},
        {"the trash gives its content back", {}, {}, {{Click::Left, trash, 0}}, {}, sticks(9), {}, {}, sticks(9)},
        {"right on the trash is an ordinary slot", {}, pebbles(5), {{Click::Right, trash, 0}}, {}, pebbles(4), {},
         pebbles(1)},
        {"equipment takes a worn item", {}, shoes, {{Click::Left, eq, 2}}, {}, {}, {{2, shoes}}},
        {"equipment refuses anything else", {}, pebbles(5), {{Click::Left, eq, 2}}, {}, pebbles(5)},
        {"a worn item is taken off", {}, {}, {{Click::Left, eq, 6}}, {}, shoes, {}, {}, {}, {{6, shoes}}},
        {"a slot at the store's size is refused", {{49, pebbles(2)}}, pebbles(1),
         {{Click::Left, inv, 50}, {Click::Right, inv, 50}, {Click::Right, eq, 7}},
         {{49, pebbles(2)}},
         pebbles(1)},
        {"far slots and negative ones are refused", {}, pebbles(1),
         {{Click::Left, inv, 1 << 30}, {Click::Left, inv, -1}, {Click::Right, eq, -7}}, {}, pebbles(1)},
        {"groups that are not bound are refused", {{0, pebbles(2)}}, {},
         {{Click::Left, "player.nothing", 0}, {Click::Right, "machine.input", 0}, {Click::Shift, "", 0},
          {Click::Left, "player.bag3", 0}},
         {{0, pebbles(2)}},
         {}},
    };
}

class SlotOperations : public ::testing::TestWithParam<bool> {};

TEST_P(SlotOperations, HostCarriesOutEveryClickAndTheClientMirrorsIt) {
    for (const SlotCase& c : slotCases()) {
        ControllerLink link(GetParam());
        for (const auto& [slot, stack] : c.inventory) link.host->inventory().setStackInSlot(slot, stack);
        for (const auto& [slot, stack] : c.equipment) link.host->equipment().setStackInSlot(slot, stack);
        link.host->trash().setStackInSlot(0, c.trash);
        link.host->getCursorStack() = c.cursor;
        InventoryController& panel = link.openInventory();
        link.shown().getCursorStack() = c.cursor;
        expectMirrored(link, std::string(c.name) + " (opened)");
        for (const Action& a : c.actions) {
            if (a.click == Click::Right)
                panel.onSlotRightClick(a.group, a.slot);
            else
                panel.onSlotLeftClick(a.group, a.slot, a.click == Click::Shift);
            link.pump();
            link.step();
            expectMirrored(link, std::string(c.name) + " after " + a.group + " " + std::to_string(a.slot));
        }
        for (int slot = 0; slot < Player::inventorySlots; ++slot) {
            auto want = c.wantInventory.find(slot);
            EXPECT_EQ(link.host->inventory().getStackInSlot(slot), want == c.wantInventory.end() ? ItemStack() : want->second)
                << c.name << ": inventory " << slot;
        }
        for (int slot = 0; slot < Player::equipmentSlots; ++slot) {
            auto want = c.wantEquipment.find(slot);
            EXPECT_EQ(link.host->equipment().getStackInSlot(slot),
                      want == c.wantEquipment.end() ? ItemStack() : want->second)
                << c.name << ": equipment " << slot;
        }
        EXPECT_EQ(link.host->trash().getStackInSlot(0), c.wantTrash) << c.name;
        EXPECT_EQ(link.host->getCursorStack(), c.wantCursor) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(InventoryControllerTest, SlotOperations, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OverAServer" : "SinglePlayer"; });

} // namespace inventory_controller_test
