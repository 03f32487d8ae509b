// The inventory controller: slot clicks, splits, merges, shift-clicks and
// drags carried out on the host, with the client's copies and cursor
// compared after each, in single player, over a server connection and over
// a real socket to a server; the machine's stores and shift-clicks between
// them; crafting; bags; the cheat item book; the cursor stack when the panel
// closes; and what a hostile client's calls can and cannot do.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "blocks/BlockRegistry.h"
#include "blocks/kinds/ConstructTable.h"
#include "content/FluidRegistry.h"
#include "core/Sound.h"
#include "content/ItemRecipeRegistry.h"
#include "entities/ItemEntity.h"
#include "items/Backpack.h"
#include "items/ItemRegistry.h"
#include "items/MemoryChip.h"
#include "machines/Machine.h"
#include "machines/components/ItemStorageComponent.h"
#include "core/ChatColor.h"
#include "net/ClientLogin.h"
#include "net/PasswordAuthenticator.h"
#include "net/Server.h"
#include "support/ControllerLink.h"
#include "support/LogCapture.h"
#include "support/LoopbackServer.h"
#include "support/SocketLink.h"
#include "support/TestItems.h"

namespace inventory_controller_test {

using testutil::ControllerLink;
using Type = Protocol::MessageType;
using Bytes = std::vector<uint8_t>;

// The item kinds the tests share. Their stack limits decide the expected counts: a limit of 16
// makes merges overflow with small numbers, and a limit of 1 makes a stack that cannot be split.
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

// The kinds are set up on the first call and kept for the whole run, so test:pebble is registered
// once however many tests ask for it. A test that names the item by its string has to call this
// first.
Kinds& kinds() {
    static Kinds k;
    return k;
}

// The count may be above the limit of 16: the cheat book test asks for 200 that way.
ItemStack pebbles(int n) {
    return ItemStack(kinds().pebble, n);
}
ItemStack sticks(int n) {
    return ItemStack(kinds().stick, n);
}

// Every slot of the player's stores as the client's copies show them, and
// the cursor, agree with the host.
void expectMirrored(InventoryController* shown, Player& host, Player& shownPlayer, const std::string& step) {
    // A failed ASSERT leaves only this helper, not the test that called it. It stands here because
    // everything below reads through the pointer.
    ASSERT_NE(shown, nullptr) << step;
    for (const char* store : {"inventory", "equipment", "trash"}) {
        // The group a store is bound under is its name with "player." in front, so the client's
        // copy is looked up by group and the host's store by the bare name.
        const ItemStore& real = host.getItemContainer().store(store);
        std::string group = std::string("player.") + store;
        for (int slot = 0; slot < real.getNumSlots(); ++slot)
            EXPECT_EQ(shown->getStack(group, slot), real.getStackInSlot(slot)) << step << ": " << group << " " << slot;
    }
    // The cursor is in none of the stores, so it has to be compared separately.
    EXPECT_EQ(shownPlayer.getCursorStack(), host.getCursorStack()) << step << ": cursor";
    // A panel still busy has a call without its answer, so callers must let the answer arrive
    // before they compare.
    EXPECT_FALSE(shown->isBusy()) << step;
}

// For links where both panels can be reached directly. It looks up the client's panel afresh, so
// it also works after the panel was opened again.
void expectMirrored(ControllerLink& link, const std::string& step) {
    expectMirrored(link.shownPanel(), *link.host, link.shown(), step);
}

// Shift is a left click with the shift flag set, not a third mouse button; click() turns it into
// that call.
enum class Click { Left, Right, Shift };

struct Action {
    Click click;
    std::string group;
    int slot;
};

// A start state, the clicks to make and the full state wanted afterwards. The cases are filled in
// by position, so the order of the fields matters: the wanted trash comes before the trash set at
// the start, and the starting equipment is last. Cases that touch neither leave the tail out.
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

// Built when called and not as a global table, because the stacks need the kinds, and those are
// registered only when kinds() first runs.
std::vector<SlotCase> slotCases() {
    Kinds& k = kinds();
    ItemStack pick(k.pickaxe, 1);
    ItemStack shoes(k.shoes, 1);
    // Some of the sums: 10 pebbles onto 12 fill the slot to 16 and leave 6 on the cursor; a right
    // click on 7 leaves 7 / 2 = 3 and takes 4. Onto a full stack there is no room to merge, so the
    // two stacks change places, even for a right click that would otherwise add one. The refusal
    // cases make several bad clicks in a row and want the start state back. Valid inventory slots
    // are 0 to 49 and equipment slots 0 to 6.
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

// The case's stacks in the host player's stores and on its cursor.
void setUpCase(const SlotCase& c, Player& host) {
    for (const auto& [slot, stack] : c.inventory) host.inventory().setStackInSlot(slot, stack);
    for (const auto& [slot, stack] : c.equipment) host.equipment().setStackInSlot(slot, stack);
    host.trash().setStackInSlot(0, c.trash);
    // This writes the host's cursor only. The tests set the client's cursor themselves once the
    // panel is open.
    host.getCursorStack() = c.cursor;
}

void click(InventoryController& panel, const Action& a) {
    if (a.click == Click::Right)
        panel.onSlotRightClick(a.group, a.slot);
    else
        panel.onSlotLeftClick(a.group, a.slot, a.click == Click::Shift);
}

// The label of a failure: the case and the click that was just made, since one case may hold
// several clicks.
std::string stepName(const SlotCase& c, const Action& a) {
    return std::string(c.name) + " after " + a.group + " " + std::to_string(a.slot);
}

// The host's stores and cursor hold what the case wants, every other slot empty.
void expectOutcome(const SlotCase& c, Player& host) {
    for (int slot = 0; slot < Player::inventorySlots; ++slot) {
        // A slot the case does not list must be empty, so an item that landed in a wrong slot
        // fails here as well as one that is not where it should be.
        auto want = c.wantInventory.find(slot);
        EXPECT_EQ(host.inventory().getStackInSlot(slot), want == c.wantInventory.end() ? ItemStack() : want->second)
            << c.name << ": inventory " << slot;
    }
    for (int slot = 0; slot < Player::equipmentSlots; ++slot) {
        auto want = c.wantEquipment.find(slot);
        EXPECT_EQ(host.equipment().getStackInSlot(slot), want == c.wantEquipment.end() ? ItemStack() : want->second)
            << c.name << ": equipment " << slot;
    }
    EXPECT_EQ(host.trash().getStackInSlot(0), c.wantTrash) << c.name;
    EXPECT_EQ(host.getCursorStack(), c.wantCursor) << c.name;
}

// The parameter is whether the client talks to the host over a server connection (true) or plays
// alone (false).
class SlotOperations : public ::testing::TestWithParam<bool> {};

TEST_P(SlotOperations, HostCarriesOutEveryClickAndTheClientMirrorsIt) {
    for (const SlotCase& c : slotCases()) {
        // Each case gets a link of its own, so no stack, cursor or open panel carries over from
        // the case before.
        ControllerLink link(GetParam());
        setUpCase(c, *link.host);
        // The stores are filled before the panel opens, so the comparison below also checks that
        // opening delivers slots that already held something.
        InventoryController& panel = link.openInventory();
        // No click put this stack on the cursor, so the client has not heard of it and gets it by
        // hand.
        link.shown().getCursorStack() = c.cursor;
        expectMirrored(link, std::string(c.name) + " (opened)");
        for (const Action& a : c.actions) {
            click(panel, a);
            // The pump carries the click to the host and its answer back; the step then lets the
            // host send the slots that changed. The copies are compared only after both.
            link.pump();
            link.step();
            expectMirrored(link, stepName(c, a));
        }
        expectOutcome(c, *link.host);
    }
}

// The same cases as above, but all on one connection, which is why each round has to close the
// last panel and empty the stores itself. Messages take real time here, so the test waits for
// conditions and does not count pumps.
TEST(InventoryControllerTest, SlotOperationsOverARealConnectionToAServer) {
    kinds();
    testutil::SocketLink link;
    ASSERT_NE(link.host, nullptr);
    Player& host = *link.host;
    for (const SlotCase& c : slotCases()) {
        // The last case's panel closes with nothing on the cursor; every store empties.
        host.getCursorStack() = ItemStack();
        // The cursor had to be emptied before this: closing a panel drops what the cursor holds
        // into the world.
        host.detachAllControllers();
        // The old panel has to be gone on the client first. Otherwise the wait for the new one
        // further down could be met by the old one, and the clicks would go to a panel about to
        // close.
        ASSERT_TRUE(link.pumpUntil([&] { return link.shownPanel() == nullptr; })) << c.name;
        for (auto& [name, store] : host.getItemContainer())
            for (int slot = 0; slot < store.getNumSlots(); ++slot) store.setStackInSlot(slot, ItemStack());
        setUpCase(c, host);
        // The client's own player asks for the panel here, so the request has to travel to the
        // server before either end has one.
        link.shown().onOpenInventory();
        // The two ends do not get their panels at the same moment, so both are waited for.
        ASSERT_TRUE(link.pumpUntil([&] { return link.shownPanel() && link.hostPanel(); })) << c.name;
        ASSERT_TRUE(link.step()) << c.name;
        // Looked up again in every round, because each case opens a new controller and a reference
        // to the last one would dangle.
        InventoryController& panel = *link.shownPanel();
        link.shown().getCursorStack() = c.cursor;
        expectMirrored(&panel, host, link.shown(), std::string(c.name) + " (opened)");
        for (const Action& a : c.actions) {
            click(panel, a);
            // The panel is busy until the host has answered. The refused clicks of the last cases
            // must end this wait too, so a refusal has to be answered like any other click.
            ASSERT_TRUE(link.pumpUntil([&] { return !panel.isBusy(); })) << stepName(c, a);
            ASSERT_TRUE(link.step()) << stepName(c, a);
            expectMirrored(&panel, host, link.shown(), stepName(c, a));
        }
        expectOutcome(c, host);
    }
    // Checked once at the end, so it covers every case: none of the clicks, the refused ones
    // included, may have broken the connection for the client.
    EXPECT_TRUE(link.client->getFatalError().empty()) << link.client->getFatalError();
}

INSTANTIATE_TEST_SUITE_P(InventoryControllerTest, SlotOperations, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OverAServer" : "SinglePlayer"; });


// A permission set with nothing in it but the right to give oneself items, which is what the cheat
// item book asks for.
UserPermissions cheats() {
    UserPermissions set;
    set += UserPermission::GiveSelfItems;
    return set;
}

// A machine with two stores: "input" (2 slots, pebbles only) and "output" (3 slots).
class StorageMachine : public Machine {
public:
    // The input's rule lets an empty stack through as well as pebbles, and turns sticks away. The
    // output has no rule, so anything the input refuses can still go there.
    StorageMachine(LocalWorld& world, const Position& position) : Machine(world, position) {
        attach<ItemStorageComponent>()
            .container
            .withStore("input", 2, ItemStore::Rules::empty || ItemStore::Rules::itemNamed("test:pebble"))
            .withStore("output", 3);
    }
    void serializeState(std::vector<uint8_t>&) override {}
    void deserializeState(const uint8_t*, size_t) override {}
    // Gives the live store by reference, so tests can fill it and read it without going through a
    // panel.
    ItemStore& store(const std::string& name) { return getComponent<ItemStorageComponent>().container.store(name); }
};

// A link with one machine whose stores a panel can show. The machine is declared after the link,
// so the scene lets go of it before the link and its world are torn down.
struct MachineScene {
    ControllerLink link;
    std::shared_ptr<StorageMachine> machine;

    explicit MachineScene(bool overServer) : link(overServer) {
        // The pebble kind is registered before the machine is made, as the rule of the machine's
        // input names it.
        kinds();
        // The name connectController uses below is tied here to a function that makes the
        // controller for a channel. An ordinary inventory controller is enough, since the
        // machine's stores are bound as extra groups beside the player's.
        controllerRegistry.registerController("test:StoragePanel", [](ControllerChannel& channel) {
            return std::make_unique<InventoryController>(channel);
        });
        machine = std::make_shared<StorageMachine>(link.hostWorld(), Machine::Position{0, 0, 0});
    }
    // Opens the panel from the host's side and returns the client's end of it, the one the tests
    // click on. Stacks set before this call are already in the copies when it returns.
    InventoryController& open() {
        link.host->connectController<InventoryController>("test:StoragePanel", machine);
        link.pump();
        link.step();
        return *link.shownPanel();
    }
    // The counterpart of expectMirrored for the machine's two groups, which that one leaves out.
    // The panel must be open, as the client's end is used without a check.
    void expectMachineMirrored(const std::string& step) {
        for (const char* name : {"input", "output"})
            for (int slot = 0; slot < machine->store(name).getNumSlots(); ++slot)
                EXPECT_EQ(link.shownPanel()->getStack(std::string("machine.") + name, slot),
                          machine->store(name).getStackInSlot(slot))
                    << step << ": " << name << " " << slot;
    }
};

class MachinePanel : public ::testing::TestWithParam<bool> {};

TEST_P(MachinePanel, ShiftClickMovesBetweenThePlayersAndTheMachinesStores) {
    MachineScene m(GetParam());
    Player& p = *m.link.host;
    // Pebbles may go to the input (merged first, then the first empty slot)
    // and then the output; sticks only to the output.
    m.machine->store("input").setStackInSlot(1, pebbles(10));
    m.machine->store("output").setStackInSlot(2, pebbles(15));
    // The three stacks of 16 are chosen to nearly fill the machine. It holds 25 pebbles and has
    // room for 80, so after 48 more only 7 places are left, all of them in a slot that already
    // holds pebbles.
    p.inventory().setStackInSlot(0, pebbles(16));
    p.inventory().setStackInSlot(1, pebbles(16));
    p.inventory().setStackInSlot(2, pebbles(16));
    p.inventory().setStackInSlot(3, sticks(7));
    InventoryController& panel = m.open();
    // The player's groups and the machine's are bound side by side in one panel, and the list
    // comes in alphabetical order.
    EXPECT_EQ(panel.getBoundGroups(), (std::vector<std::string>{"machine.input", "machine.output", "player.equipment",
                                                                 "player.inventory", "player.trash"}));
    // The rows run one after the other on the same scene, so each row's counts start from those of
    // the row above.
    const struct {
        const char* group;
        int slot;
        std::vector<int> input, output; // counts per slot after
        int sourceLeft;
    } steps[] = {
        // 16 pebbles: 6 onto the input's 10, 10 into its first empty slot.
        {"player.inventory", 0, {10, 16}, {0, 0, 15}, 0},
        // 16 more: 6 onto the input's slot 0, 1 onto the output's 15, 9 into the output's slot 0.
        {"player.inventory", 1, {16, 16}, {9, 0, 16}, 0},
        // 16 more: 7 merge into the output's 9, 9 into its slot 1.
        {"player.inventory", 2, {16, 16}, {16, 9, 16}, 0},
        // The sticks find no room: the input refuses them, the output is full... of pebbles.
        {"player.inventory", 3, {16, 16}, {16, 9, 16}, 7},
        // From the machine back to the player's inventory.
        {"machine.output", 1, {16, 16}, {16, 0, 16}, 0},
    };
    for (const auto& st : steps) {
        panel.onSlotLeftClick(st.group, st.slot, true);
        m.link.pump();
        m.link.step();
        std::string name = std::string(st.group) + " " + std::to_string(st.slot);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(m.machine->store("input").getStackInSlot(i).getStackSize(), st.input[size_t(i)]) << name;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(m.machine->store("output").getStackInSlot(i).getStackSize(), st.output[size_t(i)]) << name;
        // The stack is clicked in the store the row names: the last row moves out of the machine,
        // the others out of the inventory.
        ItemStore& source = std::string(st.group) == "machine.output" ? m.machine->store("output") : p.inventory();
        EXPECT_EQ(source.getStackInSlot(st.slot).getStackSize(), st.sourceLeft) << name;
        expectMirrored(m.link, name);
        m.expectMachineMirrored(name);
    }
    // The sticks went nowhere; the 9 pebbles landed in the first free inventory slot.
    EXPECT_EQ(p.inventory().getStackInSlot(3), sticks(7));
    // Slot 0 is free because the first row emptied it, so the pebbles need not look any further.
    EXPECT_EQ(p.inventory().getStackInSlot(0), pebbles(9));
}

TEST_P(MachinePanel, MachineSlotsKeepTheirRulesAndThePanelClosesWhenThePlayerWalksAway) {
    MachineScene m(GetParam());
    Player& p = *m.link.host;
    // The player is put beside the machine before the panel opens, because opening runs a step and
    // a step closes the panel of a player who is too far off.
    p.teleport(testutil::at(0.5, 0.5, 1));
    InventoryController& panel = m.open();
    // Both ends get the cursor stack by hand, as no click picked it up.
    p.getCursorStack() = sticks(5);
    m.link.shown().getCursorStack() = sticks(5);
    panel.onSlotLeftClick("machine.input", 0);
    m.link.pump();
    // The host's own store is read, so the pump that carried the click there is enough. The sticks
    // must still be on the cursor for the next click to put them down.
    EXPECT_TRUE(m.machine->store("input").getStackInSlot(0).isEmpty()) << "the input takes pebbles only";
    panel.onSlotLeftClick("machine.output", 2);
    m.link.pump();
    m.link.step();
    EXPECT_EQ(m.machine->store("output").getStackInSlot(2), sticks(5));
    m.expectMachineMirrored("put down");
    // Two blocks away the panel stays; beyond, it closes on both ends.
    p.teleport(testutil::at(2.5, 0.5, 1));
    // From x 0.5 to 2.5 is exactly 2, which still counts as near; 2.6 makes it 2.1 and closes the
    // panel. The check is made in a step, not by the teleport itself.
    m.link.step();
    EXPECT_NE(m.link.hostPanel(), nullptr);
    p.teleport(testutil::at(2.6, 0.5, 1));
    m.link.step();
    EXPECT_EQ(m.link.hostPanel(), nullptr);
    EXPECT_EQ(m.link.shownPanel(), nullptr);
    // A click sent by the client's old panel now does nothing.
    Bytes call{0, 2};
    // The call is put together by hand: channel 0 and the operation's number, then the stamp, a
    // call number and the arguments. The channel's present stamp is used, which detaching does not
    // change, so the call is not turned away as an old one and must be stopped because no panel is
    // attached.
    serializeInto(call, m.link.host->getControllerChannel(0)->getStamp(), uint64_t(1), std::string("machine.output"),
                  uint32_t(2));
    if (GetParam()) {
        // Only a server connection has messages to send by hand; in single player the closed panel
        // is all there is to check.
        m.link.fromClient(Type::RemoteCall, call);
        // The host does not even answer a call for a panel it no longer has.
        EXPECT_TRUE(m.link.toClient.empty());
    }
    EXPECT_EQ(m.machine->store("output").getStackInSlot(2), sticks(5));
}

INSTANTIATE_TEST_SUITE_P(InventoryControllerTest, MachinePanel, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OverAServer" : "SinglePlayer"; });

// What the host holds for the panel and what the client's copy shows: every
// bound group with its slots on both ends, the cursor and the label of the
// bag worn in the last equipment slot.
std::string panelState(MachineScene& m) {
    // Both panels must be open. Two of these strings are equal when neither end changed, which
    // lets a test of a refused call compare everything at once without knowing which part might
    // have moved.
    std::ostringstream out;
    auto stacks = [&](const char* end, InventoryController& panel) {
        for (const std::string& group : panel.getBoundGroups()) {
            const InventoryController::BoundStore* bound = panel.findBound(group);
            // The size of the copy is printed for both ends, so a group bound or unbound shows up
            // even when no stack moved.
            out << end << " " << group << " (" << bound->copy.size() << "):";
            // The host's end is bound to the live store and reads from it; the client's end has no
            // store, only the copy.
            const size_t slots = bound->store ? size_t(bound->store->getNumSlots()) : bound->copy.size();
            for (size_t slot = 0; slot < slots; ++slot) {
                const ItemStack stack = bound->store ? bound->store->getStackInSlot(int(slot)) : bound->copy[slot];
                // Only the kind and the count are printed, so a change inside a stack would not
                // show. That is why the bag's label is added at the end.
                if (!stack.isEmpty()) out << " " << slot << "=" << stack.getItem()->getName() << "*" << stack.getStackSize();
            }
            out << "\n";
        }
    };
    stacks("host", *m.link.hostPanel());
    stacks("client", *m.link.shownPanel());
    const ItemStack cursor = m.link.host->getCursorStack();
    out << "cursor " << (cursor.isEmpty() ? "" : cursor.getItem()->getName()) << "*" << cursor.getStackSize() << "\n";
    const ItemStack worn = m.link.host->equipment().getStackInSlot(Player::equipmentSlots - 1);
    // An item of another kind, or none, gives null from the cast and adds no line.
    if (const auto* bag = dynamic_cast<const Backpack*>(worn.getItem())) out << "label " << bag->extra(worn).label << "\n";
    return out.str();
}

enum class SlotOp { Left, Right, Shift, BagSetting };

// Each operation that takes a slot from the client, on each group it may
// name, at the group's last slot and at its size: the first is carried out,
// the second changes nothing on either end (no stack, cursor, binding or
// bag). Every last slot holds a stack and the cursor is empty: a left click
// picks it up, a right click takes the larger half, a shift-click moves it
// all (there is room), a bag setting relabels the bag.
TEST(InventoryControllerTest, EachSlotOperationTakesTheLastSlotAndRefusesTheStoresSize) {
    const uint32_t inventoryEnd = Player::inventorySlots, equipmentEnd = Player::equipmentSlots;
    const uint32_t bagEnd = 20;
    const std::string bag = "player.bag" + std::to_string(equipmentEnd - 1);
    // Each size is also the first slot number that must be refused. With 7 equipment slots the bag
    // is worn in slot 6 and its group is player.bag6.
    const struct {
        SlotOp op;
        std::string group;
        uint32_t size;
    } cases[] = {
        {SlotOp::Left, inv, inventoryEnd},
        {SlotOp::Right, inv, inventoryEnd},
        {SlotOp::Shift, inv, inventoryEnd},
        {SlotOp::Left, eq, equipmentEnd},
        {SlotOp::Right, eq, equipmentEnd},
        {SlotOp::Shift, eq, equipmentEnd},
        // A left click on the trash takes no slot: whatever number comes, it is the trash.
        {SlotOp::Right, trash, 1},
        {SlotOp::Shift, trash, 1},
        {SlotOp::Left, bag, bagEnd},
        {SlotOp::Right, bag, bagEnd},
        {SlotOp::Shift, bag, bagEnd},
        {SlotOp::Left, "machine.input", 2},
        {SlotOp::Right, "machine.input", 2},
        {SlotOp::Shift, "machine.input", 2},
        {SlotOp::Left, "machine.output", 3},
        {SlotOp::Right, "machine.output", 3},
        {SlotOp::Shift, "machine.output", 3},
        {SlotOp::BagSetting, eq, equipmentEnd},
    };
    // Indexed by the operation's value, so the order has to follow SlotOp.
    const char* opNames[] = {"left", "right", "shift", "bag setting"};
    // The 18 rows, each with two slot numbers and both kinds of link, make 72 scenes. Every one is
    // built anew, because the clicks that are carried out move the very stacks the others rely on.
    for (bool overServer : {false, true})
        for (const auto& c : cases)
            for (uint32_t slot : {c.size - 1, c.size}) {
                const std::string name = std::string(opNames[int(c.op)]) + " " + c.group + " " + std::to_string(slot) +
                                         (overServer ? " over a server" : " in single player");
                SCOPED_TRACE(name);
                MachineScene m(overServer);
                Player& p = *m.link.host;
                const ItemStack backpack(kinds().backpack, 1);
                // The bag serves two rows at once: it is the stack in the last equipment slot, and
                // wearing it there binds the bag group.
                p.equipment().setStackInSlot(int(equipmentEnd - 1), backpack);
                p.inventory().setStackInSlot(int(inventoryEnd - 1), pebbles(6));
                p.trash().setStackInSlot(0, sticks(9));
                m.machine->store("input").setStackInSlot(1, pebbles(6));
                m.machine->store("output").setStackInSlot(2, sticks(9));
                InventoryController& panel = m.open();
                m.link.step();
                ItemStore* store = m.link.hostPanel()->findBound(c.group)->store;
                ASSERT_NE(store, nullptr);
                // Holds the table to the real stores. With a size out of date, the slots tried
                // would no longer be the last one and the one just past it.
                ASSERT_EQ(uint32_t(store->getNumSlots()), c.size);
                // The bag is filled only now, because its store belongs to the worn stack and is
                // reached through the host's binding.
                if (c.group == bag) store->setStackInSlot(int(bagEnd - 1), pebbles(6));
                m.link.step();
                // A copy, since the operation is about to change the slot it came from.
                const ItemStack held = store->getStackInSlot(int(c.size - 1));
                ASSERT_FALSE(held.isEmpty());
                const std::string before = panelState(m);

                switch (c.op) {
                case SlotOp::Left: panel.onSlotLeftClick(c.group, int(slot)); break;
                case SlotOp::Right: panel.onSlotRightClick(c.group, int(slot)); break;
                case SlotOp::Shift: panel.onSlotLeftClick(c.group, int(slot), true); break;
                case SlotOp::BagSetting:
                    // The bag's widget relabels the client's copy itself; a client may name any slot.
                    if (ItemStack* shown = panel.getCopyStack(eq, int(slot)))
                        dynamic_cast<const Backpack*>(kinds().backpack)->ownExtra(*shown).label = "Ore";
                    // For the slot at the store's size the client has no copy to relabel, so
                    // nothing changes there and only the call goes out; the host has to refuse it
                    // on its own.
                    panel.transformBag(slot, "setLabel", std::string("Ore"));
                    break;
                }
                m.link.pump();
                m.link.step();
                expectMirrored(m.link, name);
                m.expectMachineMirrored(name);
                // A refused slot number must leave no trace at all, so the whole state is compared
                // and the checks for each operation are skipped.
                if (slot == c.size) {
                    EXPECT_EQ(panelState(m), before);
                    continue;
                }
                const ItemStack left = store->getStackInSlot(int(slot));
                const int count = held.getStackSize();
                switch (c.op) {
                case SlotOp::Left:
                    EXPECT_TRUE(left.isEmpty());
                    EXPECT_EQ(p.getCursorStack().getItem(), held.getItem());
                    EXPECT_EQ(p.getCursorStack().getStackSize(), count);
                    break;
                case SlotOp::Right:
                    // The slot keeps the half rounded down: 9 sticks split into 4 and 5, 6 pebbles
                    // into 3 and 3, and the single backpack into 0 and 1, which empties the slot.
                    EXPECT_EQ(left.getStackSize(), count / 2);
                    EXPECT_EQ(p.getCursorStack().getItem(), held.getItem());
                    EXPECT_EQ(p.getCursorStack().getStackSize(), count - count / 2);
                    break;
                case SlotOp::Shift:
                    EXPECT_TRUE(left.isEmpty());
                    // A shift-click moves the stack from store to store and never by way of the
                    // cursor.
                    EXPECT_TRUE(p.getCursorStack().isEmpty());
                    break;
                case SlotOp::BagSetting:
                    EXPECT_EQ(dynamic_cast<const Backpack*>(kinds().backpack)->extra(left).label, "Ore");
                    break;
                }
                // Shows that panelState does see such changes. If it missed them, finding it equal
                // after a refused call would prove nothing.
                EXPECT_NE(panelState(m), before);
            }
}

// The item entities in the world holding that stack.
int droppedCount(LocalWorld& world, const ItemStack& like) {
    // Adds up the stack sizes of one item kind, so 9 pebbles count as 9 whether they lie in one
    // entity or in several. The size of the stack passed in plays no part.
    int count = 0;
    world.forEachEntity([&](std::shared_ptr<Entity> entity) {
        if (auto* item = dynamic_cast<ItemEntity*>(entity.get()))
            if (item->getStack().getItem() == like.getItem()) count += item->getStack().getStackSize();
    });
    return count;
}

TEST(InventoryControllerTest, TheCursorStackIsDroppedAheadOfThePlayerWhenThePanelCloses) {
    const struct {
        const char* name;
        bool overServer;
        std::function<void(ControllerLink&)> close;
    } ways[] = {
        {"closed in single player", false, [](ControllerLink& l) { l.host->closeGui(); }},
        {"closed by the client", true,
         [](ControllerLink& l) {
             // The stamp is read before the client closes its panel, then sent in the message that
             // tells the host which panel was meant.
             uint16_t stamp = l.shown().getControllerChannel(0)->getStamp();
             l.shown().closeGui();
             l.fromClient(Type::GuiClosed, serialize(stamp));
         }},
        {"the player leaves the server", true, [](ControllerLink& l) { l.server.removePlayer("alice"); }},
        {"the host detaches the panel", true, [](ControllerLink& l) { l.host->getControllerChannel(0)->detach(); }},
    };
    for (const auto& way : ways) {
        ControllerLink link(way.overServer);
        link.host->inventory().setStackInSlot(0, pebbles(9));
        InventoryController& panel = link.openInventory();
        panel.onSlotLeftClick(inv, 0);
        link.pump();
        // Without the stack on the host's cursor first, an empty cursor after closing would mean
        // nothing.
        ASSERT_EQ(link.host->getCursorStack(), pebbles(9)) << way.name;
        // The checks after this read link.host in every case, even once the player has been
        // removed from the server, so the link has to keep the player alive.
        way.close(link);
        link.pump();
        EXPECT_TRUE(link.host->getCursorStack().isEmpty()) << way.name;
        EXPECT_EQ(droppedCount(link.hostWorld(), pebbles(1)), 9) << way.name;
        // Together with the 9 in the world this shows the stack was neither lost nor doubled by
        // also going back to its slot.
        EXPECT_TRUE(link.host->inventory().getStackInSlot(0).isEmpty()) << way.name;
    }
}

TEST(InventoryControllerTest, AStaleCloseFromTheClientKeepsTheNewPanelAndItsCursor) {
    ControllerLink link(true);
    link.host->inventory().setStackInSlot(0, pebbles(9));
    link.openInventory();
    // Opening the panel again replaces the first one on the same channel under a new stamp. This
    // one then stands for a close message that was still on its way when the second panel opened.
    uint16_t old = link.host->getControllerChannel(0)->getStamp();
    InventoryController& panel = link.openInventory();
    panel.onSlotLeftClick(inv, 0);
    link.pump();
    // The host must compare the stamp with that of the panel it has now. If it closed whatever is
    // open, the 9 pebbles would be dropped from a panel the client still shows.
    link.fromClient(Type::GuiClosed, serialize(old));
    EXPECT_NE(link.hostPanel(), nullptr);
    EXPECT_EQ(link.host->getCursorStack(), pebbles(9));
    EXPECT_EQ(droppedCount(link.server, pebbles(1)), 0);
}

TEST(InventoryControllerTest, RecipesAreMadeByHandOrAtTheTableWhenThePlayerHasTheInputs) {
    kinds();
    // The registries are filled for this test and shut down again at its end in the reverse order,
    // so the other tests do not see their content.
    fluidRegistry.registerAllFluids();
    blockRegistry.registerAllBlocks();
    itemRecipeRegistry.shutdown();
    itemRecipeRegistry.registerAllRecipes();
    // A table recipe, made through a hand panel: the level only limits what is listed.
    const ItemRecipe* recipe = nullptr;
    for (int id = 0; id < itemRecipeRegistry.getTotalRecipes() && !recipe; ++id) {
        const ItemRecipe* r = itemRecipeRegistry.getRecipeByID(uint32_t(id));
        // The first recipe of the table's level ends the search, so the test depends on no
        // particular recipe.
        if (r->identity.level == ItemRecipe::Level::ConstructionTable) recipe = r;
    }
    ASSERT_NE(recipe, nullptr);
    for (bool overServer : {false, true}) {
        ControllerLink link(overServer);
        int slot = 0;
        // One stack in each slot from 0 on, exactly the amount for making the recipe once. The
        // second try further down therefore has nothing to work with.
        for (const ItemStack& input : recipe->identity.inputs) link.host->inventory().setStackInSlot(slot++, input);
        InventoryController& panel = link.openInventory();
        EXPECT_EQ(panel.getRecipeLevel(), ItemRecipe::Level::Manual);
        // An id that no recipe has. It is sent ahead of the real one, so the real one also shows
        // that a refused id does not disturb the next call.
        panel.makeRecipeOp(9999999);
        panel.makeRecipeOp(recipe->identity.id);
        link.pump();
        link.step();
        expectMirrored(link, "made");
        EXPECT_EQ(link.host->inventory().countItems(recipe->identity.output), recipe->identity.output.getStackSize());
        for (const ItemStack& input : recipe->identity.inputs) {
            // An input that stacks with the output would be counted together with what was made,
            // so its count need not be 0 and is not checked.
            if (!input.canMergeFrom(recipe->identity.output)) {
                EXPECT_EQ(link.host->inventory().countItems(input), 0) << overServer;
            }
        }
        // The sound is played in the host's world, which is a different object for each kind of
        // link.
        auto& sounds = overServer ? link.server.sounds : link.single.sounds;
        ASSERT_EQ(sounds.size(), 1u) << overServer;
        EXPECT_EQ(sounds[0].first, &Sound::construct);
        // Without the inputs nothing more is made.
        panel.makeRecipeOp(recipe->identity.id);
        link.pump();
        // The sound serves as a count of recipes made: a second one would mean something was made
        // from nothing.
        EXPECT_EQ(sounds.size(), 1u) << overServer;
    }
    // The construction table opens the same panel at its level.
    ControllerLink link(true);
    ConstructTable table("main:constructTable");
    // The level is checked on both ends, because it has to reach the client too, where it decides
    // what is listed.
    table.onInteract(link.server, *link.host, {0, 0, 0}, Side::Top, RGBABytes{});
    link.pump();
    ASSERT_NE(link.hostPanel(), nullptr);
    EXPECT_EQ(link.hostPanel()->getRecipeLevel(), ItemRecipe::Level::ConstructionTable);
    ASSERT_NE(link.shownPanel(), nullptr);
    EXPECT_EQ(link.shownPanel()->getRecipeLevel(), ItemRecipe::Level::ConstructionTable);
    itemRecipeRegistry.shutdown();
    blockRegistry.shutdown();
    fluidRegistry.shutdown();
}

TEST(InventoryControllerTest, TheCheatItemBookIsOfferedOnceAndTakesOnlyWithThePermission) {
    for (bool allowed : {false, true}) {
        ControllerLink link(true, allowed ? cheats() : UserPermissions{});
        // A new capture in each round, so the refusals counted below start from zero.
        testutil::LogCapture log;
        InventoryController& panel = link.openInventory();
        EXPECT_EQ(panel.isCheatBookAllowed(), allowed);
        // Opening has already told the client whether it may use the book. A step after that must
        // add no message.
        size_t before = link.hostSent.size();
        link.step();
        EXPECT_EQ(link.hostSent.size(), before) << "offered once";
        // Asking for more than a stack holds gives one full stack.
        panel.takeCheatStack(pebbles(200));
        link.pump();
        EXPECT_EQ(link.host->getCursorStack(), allowed ? pebbles(16) : ItemStack());
        EXPECT_EQ(link.shown().getCursorStack(), link.host->getCursorStack());
        EXPECT_EQ(log.with("attempted to obtain a cheat stack").size(), allowed ? 0u : 1u);
    }
    // Losing the permission while the book is open: every take is refused.
    ControllerLink link(true, cheats());
    InventoryController& panel = link.openInventory();
    // Taken away on the host after the client was offered the book. The client is not told and
    // still shows it, so the host has to check the permission at every take and not rely on having
    // offered it.
    link.host->setPermissions({});
    panel.takeCheatStack(sticks(3));
    link.pump();
    EXPECT_TRUE(link.host->getCursorStack().isEmpty());
    EXPECT_TRUE(panel.isCheatBookAllowed());
}

TEST(InventoryControllerTest, AWornBagsSlotsAreBoundAndFollowTheBagInItsSlot) {
    for (bool overServer : {false, true}) {
        ControllerLink link(overServer);
        Player& p = *link.host;
        p.equipment().setStackInSlot(3, ItemStack(kinds().backpack, 1));
        InventoryController& panel = link.openInventory();
        link.step();
        ASSERT_NE(panel.findBound("player.bag3"), nullptr) << overServer;
        EXPECT_EQ(panel.findBound("player.bag3")->copy.size(), 20u);
        // Into the bag and back.
        p.getCursorStack() = pebbles(4);
        link.shown().getCursorStack() = pebbles(4);
        // Slot 19 is the last of the bag's 20.
        panel.onSlotLeftClick("player.bag3", 19);
        link.pump();
        link.step();
        EXPECT_EQ(panel.getStack("player.bag3", 19), pebbles(4)) << overServer;
        // A bag cannot go into a bag.
        p.getCursorStack() = ItemStack(kinds().backpack, 1);
        // The cursor is set on both ends, so the click starts from the same state on each and the
        // refusal is the host's decision.
        link.shown().getCursorStack() = p.getCursorStack();
        panel.onSlotLeftClick("player.bag3", 0);
        link.pump();
        EXPECT_EQ(p.getCursorStack().getItem(), kinds().backpack);
        // Cleared by hand, as the refused bag would otherwise still be on the cursor for the next
        // click.
        p.getCursorStack() = ItemStack();
        link.shown().getCursorStack() = ItemStack();
        // The worn bag replaced by another way than a click: the binding
        // follows the new bag and never reads the old one's store.
        p.equipment().setStackInSlot(3, ItemStack(kinds().backpack, 1));
        // No step comes between the swap and the click, so the host gets the click before a step
        // could notice the new bag. Slot 19 of the new bag is empty; the 4 pebbles on the cursor
        // would mean the old bag's store was read.
        panel.onSlotLeftClick("player.bag3", 19);
        link.pump();
        link.step();
        EXPECT_TRUE(p.getCursorStack().isEmpty()) << overServer;
        EXPECT_TRUE(panel.getStack("player.bag3", 19).isEmpty()) << overServer;
        // Taken off by a click: the group is unbound on both ends.
        panel.onSlotLeftClick(eq, 3);
        link.pump();
        link.step();
        // An unbound group keeps its entry on the client, with a copy of no slots.
        EXPECT_EQ(panel.findBound("player.bag3")->copy.size(), 0u) << overServer;
        EXPECT_EQ(p.getCursorStack().getItem(), kinds().backpack);
        // Bag settings reach the worn bag only.
        p.equipment().setStackInSlot(0, ItemStack(kinds().backpack, 1));
        // The new bag is worn at slot 0 on the host, and the step brings the client up to date
        // before its settings are changed.
        link.step();
        panel.transformBag(0u, "setLabel", std::string("Ore"));
        // Slot 5 holds no bag and 70 lies outside the equipment. Both come after the good call, so
        // a label other than "Ore" would show that one of them reached the bag.
        panel.transformBag(5u, "setLabel", std::string("None"));
        panel.transformBag(70u, "setLabel", std::string("None"));
        link.pump();
        link.step();
        const auto* backpack = dynamic_cast<Backpack*>(kinds().backpack);
        ItemStack worn = p.equipment().getStackInSlot(0);
        EXPECT_EQ(backpack->extra(worn).label, "Ore") << overServer;
    }
}

// A server's resize of a client's copy past 1024 slots changes nothing,
// for a bound group and a new one; the limit itself is taken.
TEST(InventoryControllerTest, AServersResizePast1024SlotsChangesNothing) {
    ControllerLink link(true);
    InventoryController& panel = link.openInventory();
    ASSERT_NE(panel.findBound(inv), nullptr);
    const int64_t slots = Player::inventorySlots;
    ASSERT_EQ(int64_t(panel.findBound(inv)->copy.size()), slots);
    // The refused sizes come first while the inventory still has its 50 slots, since the accepted
    // 1024 changes that. The wanted size is a signed 64-bit number, so that -1 cannot be mistaken
    // for the largest 32-bit size.
    const struct {
        std::string group;
        uint32_t size;
        int64_t after; // -1: not bound
    } cases[] = {
        {inv, 1025, slots},
        {inv, 0xFFFFFFFF, slots},
        {"player.extra", 1025, -1},
        {inv, 1024, 1024},
        {"player.extra", 1024, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group + " " + std::to_string(c.size));
        Bytes args = serialize(c.group, c.size);
        // The operation is called on the client's panel directly with its encoded arguments, as if
        // the server had sent them; the host would have no reason to send such sizes.
        panel.dispatch(1000, panel.resizeCopyOp.getIndex(), args.data(), args.size());
        const auto* bound = panel.findBound(c.group);
        EXPECT_EQ(bound ? int64_t(bound->copy.size()) : -1, c.after);
    }
}

// No chip state equals another, so the panel tells a slot's change by the
// encoding: a memory chip, and a worn bag holding one, go to the client once
// per change, not at every step, and the worn bag's store stays bound.
TEST(InventoryControllerTest, MemoryChipsAndABagHoldingOneAreSentOncePerChange) {
    for (bool overServer : {false, true}) {
        ControllerLink link(overServer);
        const auto* backpack = dynamic_cast<Backpack*>(kinds().backpack);
        Item* chipKind = itemRegistry.getItemByName("main:memoryChip");
        const auto* chip = dynamic_cast<MemoryChip*>(chipKind);
        ASSERT_NE(chip, nullptr);
        Player& p = *link.host;
        p.inventory().setStackInSlot(2, ItemStack(chipKind, 1));
        ItemStack bag(kinds().backpack, 1);
        // The chip goes into the bag before the bag is worn, so the panel meets the two together
        // when it opens.
        backpack->bagStore(bag).setStackInSlot(0, ItemStack(chipKind, 1));
        p.equipment().setStackInSlot(3, bag);
        InventoryController& panel = link.openInventory();
        link.step();
        InventoryController& hostPanel = *link.hostPanel();
        ASSERT_NE(hostPanel.findBound("player.bag3"), nullptr);
        // Kept to be compared later: binding the bag afresh would put another store here.
        const ItemStore* boundBag = hostPanel.findBound("player.bag3")->store;
        // Four keys: the chip's slot and the bag's slot, first on the host's end and then on the
        // client's. Keys are compared because two chip stacks would differ even when nothing had
        // changed.
        auto keys = [&] {
            std::vector<uint64_t> all;
            for (InventoryController* side : {&hostPanel, &panel})
                for (auto [group, slot] : {std::pair{inv, 2}, std::pair{eq, 3}})
                    all.push_back(side->getCopyStack(group, slot)->key());
            return all;
        };
        const std::vector<uint64_t> settled = keys();
        // What opening the panel sent is thrown away, so that anything found after the three quiet
        // steps was sent for no reason.
        link.takeHostSent();
        for (int i = 0; i < 3; ++i) link.step();
        EXPECT_TRUE(link.takeHostSent().empty()) << overServer;
        EXPECT_EQ(keys(), settled) << overServer;
        EXPECT_EQ(hostPanel.findBound("player.bag3")->store, boundBag) << overServer;

        // A chip saved anew is sent once.
        MachineConfig config;
        config.blockName = "main:furnace";
        // The chip is written in place, inside the stack the host's store holds, and no slot is
        // set. The panel has to find the change by itself in the next step.
        chip->save(*p.inventory().at(2), config, RGBABytes{1, 2, 3, 255});
        link.step();
        EXPECT_EQ(chip->getConfig(*panel.getCopyStack(inv, 2)).blockName, "main:furnace") << overServer;
        EXPECT_EQ(chip->getColor(panel.getStack(inv, 2)), (RGBABytes{1, 2, 3, 255})) << overServer;
        // The message for the change is thrown away; the step after it must send nothing more.
        link.takeHostSent();
        link.step();
        EXPECT_TRUE(link.takeHostSent().empty()) << overServer;
    }
}

// Every item the host holds for the player: stores, the machine's, the
// cursor and what was dropped into the world.
int itemsHeld(MachineScene& m) {
    // Counts are added up whatever the kind. Stacks on the ground still count as held, so dropping
    // something is not a loss.
    int total = m.link.host->getCursorStack().getStackSize();
    for (const auto& [name, store] : m.link.host->getItemContainer())
        for (const ItemStack& stack : store) total += stack.getStackSize();
    for (const char* name : {"input", "output"})
        for (const ItemStack& stack : m.machine->store(name)) total += stack.getStackSize();
    m.link.hostWorld().forEachEntity([&](std::shared_ptr<Entity> entity) {
        if (auto* item = dynamic_cast<ItemEntity*>(entity.get())) total += item->getStack().getStackSize();
    });
    return total;
}

TEST(InventoryControllerTest, FuzzOfHonestAndHostileCallsOverALiveChannel) {
    MachineScene m(true);
    // The hostile calls the host refuses would soon cut the connection.
    m.link.server.setRefusalRate(1e9, 1e9);
    Player& p = *m.link.host;
    // A fixed seed, so the rounds are the same each time and the number in a failure message can
    // be run again.
    std::mt19937 rng(5301);
    // Every third slot gets sticks and the others pebbles, with 1 to 16 in a stack: slot 15 gets
    // 16 and slot 16 starts again at 1. The count never passes the pebbles' limit.
    for (int slot = 0; slot < 20; ++slot)
        p.inventory().setStackInSlot(slot, ItemStack(slot % 3 ? kinds().pebble : kinds().stick, 1 + slot % 16));
    p.equipment().setStackInSlot(1, ItemStack(kinds().shoes, 1));
    m.machine->store("output").setStackInSlot(0, pebbles(5));
    InventoryController& panel = m.open();
    // The last two are not bound: slot 1 of the equipment holds shoes and not a bag, and no store
    // is called "nope".
    const std::vector<std::string> groups = {inv, eq, trash, "machine.input", "machine.output", "player.bag1", "nope"};
    // Well-formed arguments of every operation, to be mutated.
    const std::vector<Bytes> argSamples = {
        serialize(RGBABytes{1, 2, 3, 4}), {}, serialize(std::string(inv), uint32_t(3)),
        serialize(std::string("machine.output"), uint32_t(0)), serialize(uint32_t(0)),
        serialize(std::string(inv), uint32_t(2), pebbles(16)), serialize(uint32_t(1), std::string("setLabel"), Bytes{'a', 0}),
        serialize(pebbles(16)),
    };
    int held = itemsHeld(m);
    for (int round = 0; round < 3000; ++round) {
        // Read anew in each round, so that the calls below carry the stamp the channel has at that
        // moment.
        uint16_t stamp = p.getControllerChannel(0)->getStamp();
        if (rng() % 3 == 0) {
            // A hostile call: any operation, mostly the present stamp, mutated arguments.
            Bytes call{0, uint8_t(rng() % 14)};
            // Seven calls in eight carry the present stamp. With a random one most of them would
            // be turned away at once and never reach the operation.
            serializeInto(call, uint16_t(rng() % 8 ? stamp : rng()), uint64_t(rng()));
            Bytes args = argSamples[rng() % argSamples.size()];
            if (!args.empty() && rng() % 2) args[rng() % args.size()] = uint8_t(rng());
            // One call in four has its arguments cut or stretched to a length from 0 to one byte
            // more than they had, so 4 bytes may become anything from none to 5.
            if (rng() % 4 == 0) args.resize(rng() % (args.size() + 2));
            call.insert(call.end(), args.begin(), args.end());
            m.link.fromClient(rng() % 5 ? Type::RemoteCall : Type::RemoteReturn, call);
            // Nothing is compared here, since the call did not come from the client's panel. The
            // next honest click compares both ends again and so covers what the hostile ones left
            // behind.
            m.link.pump();
        } else {
            const std::string& group = groups[rng() % groups.size()];
            // From -2 to 61, which runs past both ends of the 50 inventory slots and well past the
            // end of the smaller stores.
            int slot = int(rng() % 64) - 2;
            switch (rng() % 3) {
            case 0: panel.onSlotLeftClick(group, slot); break;
            case 1: panel.onSlotRightClick(group, slot); break;
            default: panel.onSlotLeftClick(group, slot, true); break;
            }
            m.link.pump();
            m.link.step();
            expectMirrored(m.link, "round " + std::to_string(round));
            m.expectMachineMirrored("round " + std::to_string(round));
        }
        // Items are lost only to the trash, never made.
        int now = itemsHeld(m);
        // The limit is lowered to the present count each round. If 10 items went to the trash and
        // 5 came back from nowhere, the total would still be below the start, but it is caught
        // here.
        ASSERT_LE(now, held) << "round " << round;
        held = now;
        // No call may close the panel, neither a refused one nor one that is carried out, because
        // every later round clicks on the same panel.
        ASSERT_NE(m.link.hostPanel(), nullptr);
    }
    EXPECT_TRUE(m.link.client->getFatalError().empty());
}
} // namespace inventory_controller_test
