// The nuclear reactor's panel over a server connection: the pushed state in
// its wire form, cell lookups inside and outside the grid (and past a short
// pushed list), the switch, a panel on a machine that is no reactor, and the
// slots' highlights.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controllers/ControllerChannel.h"
#include "entities/Player.h"
#include "gui/Color.h"
#include "items/Battery.h"
#include "items/CheatCoolant.h"
#include "items/Fan.h"
#include "items/FissionCell.h"
#include "items/HeatSink.h"
#include "items/PlutoniumCaptureCell.h"
#include "machines/MNuclearReactor.h"
#include "panels/NuclearReactorController.h"
#include "support/ControllerLink.h"

namespace nuclear_reactor_controller_test {

// Appends the value as four bytes, lowest first: 1234 is 0x04D2 and becomes D2 04 00 00.
void appendWord(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A pushed state without rules, in its wire form.
std::vector<uint8_t> pushBytes(bool on, uint32_t energy, const std::vector<int>& cells) {
    // The order is the switch byte, the energy, the cell count, the cells and a rule count of
    // zero, which makes 13 + 4n bytes for n cells. A negative temperature keeps its bits through
    // the cast: -40 goes out as 0xFFFFFFD8.
    std::vector<uint8_t> out{static_cast<uint8_t>(on ? 1 : 0)};
    appendWord(out, energy);
    appendWord(out, static_cast<uint32_t>(cells.size()));
    for (int kelvin : cells) appendWord(out, static_cast<uint32_t>(kelvin));
    appendWord(out, 0);
    return out;
}

// A machine of another kind, with no stores.
class PlainMachine : public Machine {
public:
    using Machine::Machine;
    // There is no state to write or read; the overrides only make the class concrete.
    void serializeState(std::vector<uint8_t>&) override {}
    void deserializeState(const uint8_t*, size_t) override {}
};

// A reactor panel opened by the host's player, with its client's copy.
struct ReactorPanelScene {
    // Must stay ahead of the machine, whose initializer already asks the link for the host's
    // world.
    testutil::ControllerLink link{true};
    std::shared_ptr<Machine> machine;

    // Takes a factory rather than a finished machine, because the world a machine is built in
    // exists only once the link does.
    explicit ReactorPanelScene(const std::function<std::shared_ptr<Machine>(LocalWorld&)>& make)
        : machine(make(link.hostWorld())) {
        // Opened by name with the general machine type, so a machine that is no reactor can be
        // given as well. The pump then carries the opening to the client, without which client()
        // would have no panel to return.
        link.host->connectController<InventoryController>("main:NuclearReactorController", machine);
        link.pump();
    }
    NuclearReactorController& host() { return dynamic_cast<NuclearReactorController&>(*link.hostPanel()); }
    NuclearReactorController& client() { return dynamic_cast<NuclearReactorController&>(*link.shownPanel()); }
    // Throws std::bad_cast when the scene was made with makePlain, so only reactor scenes may call
    // it.
    MNuclearReactor& reactor() { return dynamic_cast<MNuclearReactor&>(*machine); }
};

std::shared_ptr<Machine> makeReactor(LocalWorld& world) {
    return std::make_shared<MNuclearReactor>(world, Machine::Position{0, 0, 0});
}

std::shared_ptr<Machine> makePlain(LocalWorld& world) {
    return std::make_shared<PlainMachine>(world, Machine::Position{0, 0, 0});
}

TEST(NuclearReactorControllerTest, TheClientReadsThePushedStateInItsWireForm) {
    ReactorPanelScene scene(makeReactor);
    NuclearReactorController& client = scene.client();
    // Before the first push: 64 cells at 300, no energy, off, no rules.
    EXPECT_EQ(client.getCellTemperatures(), std::vector<int>(64, 300));
    EXPECT_EQ(client.showState.getIndex(), 11);
    EXPECT_EQ(client.setSwitch.getIndex(), 12);

    // Written out by hand instead of through pushBytes, because this push carries a rule and
    // pushBytes always ends with none.
    std::vector<uint8_t> bytes{1};
    appendWord(bytes, 1234);
    appendWord(bytes, 64);
    // Cell 9 is (1, 1), since 1 + 8 * 1 = 9, and its -40 shows that the sign survives the unsigned
    // word. Cell 63 is (7, 7) and gets 300 + 63 = 363.
    for (int cell = 0; cell < 64; ++cell) appendWord(bytes, static_cast<uint32_t>(cell == 9 ? -40 : 300 + cell));
    appendWord(bytes, 1);
    // The length is passed because the text holds a zero byte, at which a plain C string would
    // stop: two bytes for channel and state plus seven for the verb make 9. The zero that ends the
    // verb is added separately.
    for (char c : std::string("\x02\x00TurnOff", 9)) bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(0);
    client.dispatch(1, client.showState.getIndex(), bytes.data(), bytes.size());
    EXPECT_TRUE(client.isSwitchedOn());
    EXPECT_EQ(client.getStoredEnergy(), 1234);
    EXPECT_EQ(client.getCellTemperature({1, 1}), -40);
    EXPECT_EQ(client.getCellTemperature({7, 7}), 363);
    ASSERT_EQ(client.getInputRules().size(), 1u);
    EXPECT_EQ(client.getInputRules()[0].channel, DataLink::Channel::Channel2);
    EXPECT_FALSE(client.getInputRules()[0].destState);
    EXPECT_EQ(client.getInputRules()[0].verb, "TurnOff");

    // What the host pushes decodes to the reactor's own state.
    scene.reactor().setCellTemperature({3, 5}, 2500);
    // The values differ from the hand-made push on purpose. After the step the energy of 1234, the
    // -40 at (1, 1) and the rule must all be gone, so a push replaces the whole state instead of
    // merging into it.
    scene.reactor().setSwitch(false);
    scene.link.step();
    EXPECT_FALSE(client.isSwitchedOn());
    EXPECT_EQ(client.getStoredEnergy(), 0);
    EXPECT_EQ(client.getCellTemperature({3, 5}), 2500);
    EXPECT_EQ(client.getCellTemperature({1, 1}), 300);
    EXPECT_TRUE(client.getInputRules().empty());
}

TEST(NuclearReactorControllerTest, CellsOutsideTheGridOrThePushedListReadRoomTemperature) {
    ReactorPanelScene scene(makeReactor);
    NuclearReactorController& client = scene.client();
    // A host that pushes fewer cells than the grid has.
    std::vector<uint8_t> shortList = pushBytes(false, 0, {1000, 1001, 1002});
    client.dispatch(1, client.showState.getIndex(), shortList.data(), shortList.size());
    // By x + 8 y, (2, 0) is index 2, the last one pushed, and (3, 0) is index 3, the first past
    // the list. (7, 7) is inside the grid but not in the list; the last four cells each lie just
    // outside one edge of the grid.
    const struct {
        glm::ivec2 cell;
        int kelvin;
    } cases[] = {
        {{0, 0}, 1000}, {{2, 0}, 1002}, {{3, 0}, 300},  {{7, 7}, 300},
        {{-1, 0}, 300}, {{0, -1}, 300}, {{8, 0}, 300},  {{0, 8}, 300},
    };
    for (const auto& c : cases) EXPECT_EQ(client.getCellTemperature(c.cell), c.kelvin) << c.cell.x << "," << c.cell.y;
}

TEST(NuclearReactorControllerTest, AMalformedPushChangesNothing) {
    ReactorPanelScene scene(makeReactor);
    NuclearReactorController& client = scene.client();
    // Seventeen bytes: one for the switch, then four each for the energy, the count, the single
    // cell and the rule count. Two of the bad pushes below are built by altering a copy of it.
    std::vector<uint8_t> good = pushBytes(true, 9, {4000});
    std::vector<uint8_t> manyCells{1};
    appendWord(manyCells, 9);
    // Claims 4294967280 cells while only the four bytes of one temperature follow.
    appendWord(manyCells, 0xFFFFFFF0u);
    appendWord(manyCells, 4000);
    std::vector<uint8_t> unendedVerb = good;
    // Drops the rule count of zero so that a count of one can take its place. The rule then has
    // its channel, its state and the letters of the verb, but the bytes run out before the closing
    // zero.
    unendedVerb.resize(unendedVerb.size() - 4);
    appendWord(unendedVerb, 1);
    for (char b : std::string("\x00\x01Turn", 6)) unendedVerb.push_back(static_cast<uint8_t>(b));
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cut inside the temperatures", std::vector<uint8_t>(good.begin(), good.begin() + 11)},
        {"more cells than bytes", manyCells},
        {"a verb without its end", unendedVerb},
        {"a byte too many", trailing},
    };
    // Every bad push starts with a switch that is on and an energy of 9. Had the fields been
    // stored while still being read, those two would show here even though the fault comes later
    // in the bytes.
    for (const auto& c : cases) {
        client.dispatch(1, client.showState.getIndex(), c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(client.isSwitchedOn()) << c.name;
        EXPECT_EQ(client.getStoredEnergy(), 0) << c.name;
        EXPECT_EQ(client.getCellTemperatures(), std::vector<int>(64, 300)) << c.name;
    }
    // The control: the unaltered bytes are taken, so the refusals above come from the defects and
    // not from the way the push is delivered.
    client.dispatch(1, client.showState.getIndex(), good.data(), good.size());
    EXPECT_EQ(client.getStoredEnergy(), 9) << "the well-formed push";
}

TEST(NuclearReactorControllerTest, TheSwitchRunsOnTheHostOnly) {
    ReactorPanelScene scene(makeReactor);
    // Called on the client's copy, the switch takes effect on the host's reactor once the pump has
    // carried the call over.
    scene.client().setSwitch(true);
    scene.link.pump();
    EXPECT_TRUE(scene.reactor().isSwitchedOn());
    // A client cannot make the host take a pushed state.
    std::vector<uint8_t> bytes = pushBytes(false, 5, {});
    // The same call that a client accepts is handed to the host's panel, whose energy stays 0
    // instead of becoming 5.
    scene.host().dispatch(1, scene.host().showState.getIndex(), bytes.data(), bytes.size());
    EXPECT_EQ(scene.host().getStoredEnergy(), 0);
}

// Between the reactor's removal and the panel's close, commands reach
// nothing: not the switch, not its data rules; nothing more is pushed.
TEST(NuclearReactorControllerTest, AfterTheReactorIsRemovedCommandsReachNothing) {
    ReactorPanelScene scene(makeReactor);
    scene.link.step();
    // The scene still holds the machine, so the reactor object can be inspected after its removal.
    scene.reactor().onRemoving();
    scene.client().setSwitch(true);
    scene.client().dataComponent.addRule({DataLink::Channel::Channel1, true, "TurnOn"});
    scene.link.pump();
    EXPECT_FALSE(scene.reactor().isSwitchedOn());
    EXPECT_TRUE(scene.reactor().getComponent<DataCableComponent>().getInputRules().empty());
    // Set directly on the reactor so that it differs from what was last pushed. Without this
    // change, a panel that still pushed would look the same as one that had stopped.
    scene.reactor().setSwitch(true);
    // Updates the host's panel directly. The one update has to ask for the close and also leave
    // the panel's own copy switched off.
    scene.link.host->getControllerChannel(0)->getController()->update();
    EXPECT_TRUE(scene.host().isCloseRequested());
    EXPECT_FALSE(scene.host().isSwitchedOn()) << "nothing pushed from a machine that is gone";
}

TEST(NuclearReactorControllerTest, OnAnotherMachineItPushesNothingAndIgnoresTheSwitch) {
    ReactorPanelScene scene(makePlain);
    // A state the client holds stays while the host has no reactor to push.
    std::vector<uint8_t> bytes = pushBytes(true, 77, {});
    // On with 77 is unlike the starting state of off with 0, so a push of defaults from the host
    // would be noticed.
    scene.client().dispatch(1, scene.client().showState.getIndex(), bytes.data(), bytes.size());
    scene.client().setSwitch(false);
    scene.link.step();
    scene.link.step();
    EXPECT_TRUE(scene.client().isSwitchedOn());
    EXPECT_EQ(scene.client().getStoredEnergy(), 77);
    EXPECT_FALSE(scene.host().isSwitchedOn());
    // Having no reactor behind it is no reason to close; the panel stays open and idle.
    EXPECT_FALSE(scene.link.hostPanel()->isCloseRequested());
}

// The chamber's slots take their component's highlight for their own cell
// (slot x + 8 y is cell (x, y)): a fission cell warns from 5000 K on, the
// other components never; the drain slot lights up for an energy item on the
// cursor; the player's slots mark energy items and reactor components.
TEST(NuclearReactorControllerTest, SlotHighlightsByGroupAndComponent) {
    ReactorPanelScene scene(makeReactor);
    NuclearReactorController& client = scene.client();
    // The two fission cell slots sit on either side of the limit, 5000 and 4999. Slot 12 is far
    // hotter, so the other components stay unlit because of what they are and not because they are
    // cool.
    std::vector<int> cells(64, 300);
    cells[10] = 5000; // cell (2, 1)
    cells[17] = 4999; // cell (1, 2)
    cells[12] = 9000; // cell (4, 1)
    std::vector<uint8_t> bytes = pushBytes(true, 0, cells);
    client.dispatch(1, client.showState.getIndex(), bytes.data(), bytes.size());

    FissionCell uranium("main:uraniumFissionCell", "Uranium Fission Cell", "uraniumFissionCell", "main:refu", 700, 360);
    HeatSink sink("main:heatSink");
    Fan fan("main:fan1", "Fan Lv. 1", "fan1", 0.1f);
    CheatCoolant coolant("main:cheatCoolant");
    PlutoniumCaptureCell capture("main:plutoniumCaptureCell");
    Battery battery("main:battery");
    testutil::PlayerItems& items = testutil::playerItems();
    const glm::vec4 none(0.0f);
    // The rows also keep slot and cursor apart. The drain goes by the cursor, so a battery lying
    // in it with an empty cursor lights nothing; an inventory slot goes by its own stack, so an
    // empty one stays dark under a battery on the cursor. In the chamber a battery at 5000 K gives
    // no warning, as it is not a reactor component.
    const struct {
        const char* name;
        std::string group;
        int slot;
        ItemStack stack;
        ItemStack cursor;
        glm::vec4 highlight;
    } cases[] = {
        {"fission cell at 5000 K", "machine.chamber", 10, ItemStack(&uranium), {}, Color::warning},
        {"fission cell at 4999 K", "machine.chamber", 17, ItemStack(&uranium), {}, none},
        {"fission cell at room temperature", "machine.chamber", 0, ItemStack(&uranium), {}, none},
        {"heat sink at 9000 K", "machine.chamber", 12, ItemStack(&sink), {}, none},
        {"fan at 9000 K", "machine.chamber", 12, ItemStack(&fan), {}, none},
        {"cheat coolant at 9000 K", "machine.chamber", 12, ItemStack(&coolant), {}, none},
        {"capture cell at 9000 K", "machine.chamber", 12, ItemStack(&capture), {}, none},
        {"battery in the chamber", "machine.chamber", 10, ItemStack(&battery), {}, none},
        {"empty chamber slot", "machine.chamber", 10, {}, {}, none},
        {"drain with a battery on the cursor", "machine.drain", 0, {}, ItemStack(&battery), Color::rechargeHighlight},
        {"drain with a fission cell on the cursor", "machine.drain", 0, {}, ItemStack(&uranium), none},
        {"drain with nothing on the cursor", "machine.drain", 0, ItemStack(&battery), {}, none},
        {"battery in the inventory", "player.inventory", 3, ItemStack(&battery), {}, Color::rechargeHighlight},
        {"fission cell in the inventory", "player.inventory", 3, ItemStack(&uranium), {}, Color::reactorHighlight},
        {"heat sink in the inventory", "player.inventory", 3, ItemStack(&sink), {}, Color::reactorHighlight},
        {"plain item in the inventory", "player.inventory", 3, ItemStack(items.apple, 4), {}, none},
        {"empty inventory slot", "player.inventory", 3, {}, ItemStack(&battery), none},
    };
    for (const auto& c : cases) {
        // The cursor belongs to the client's player and outlasts a row, so it is set every time,
        // even to empty; otherwise the battery of one drain row would carry over into the next
        // rows.
        scene.link.shown().getCursorStack() = c.cursor;
        ItemStack stack = c.stack;
        EXPECT_EQ(client.getSlotHighlight(c.group, c.slot, stack), c.highlight) << c.name;
    }
}

} // namespace nuclear_reactor_controller_test
