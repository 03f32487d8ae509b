/*
 * These tests check a machine's energy store and the ways energy enters and leaves it: direct
 * calls, a network of other machines, and batteries. The test machine's masks decide which sides
 * may be drained or wired, and its drained list records the drains it was told about. A recharge
 * takes a cap for the store's level, not an amount, except in rechargeBy, which takes both.
 * Registered sides change only when the machine updates, so tests that skip the update work on a
 * store with no sides.
 */
#include "machines/components/ElectricComponent.h"

#include <gtest/gtest.h>

#include "World/ElectricLink.h"
#include "core/Async.h"
#include "core/Log.h"
#include "items/ItemStack.h"
#include "support/MachineFixtures.h"
#include "support/TestItems.h"
#include "support/TestUtil.h"
#include "support/WorldgenFixtures.h"

namespace {

using testutil::MachineWorld;
using testutil::TestMachine;
using Position = Machine::Position;

class ElectricComponentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        Log::init(dir.file("test.log"));
        testitems::registerTestItems();
        world = std::make_unique<MachineWorld>(dir.file("w.kelmorvane"), std::vector<std::string>{"main:air"});
    }
    void TearDown() override { world.reset(); }

    // The energy is added to a newly attached store, so it is also the starting level. The
    // component belongs to the returned machine and goes with it.
    std::shared_ptr<TestMachine> make(const Position& at, int energy) {
        auto machine = std::make_shared<TestMachine>(*world, at);
        machine->attach<ElectricComponent>().addEnergy(energy);
        return machine;
    }

    testutil::TempDir dir;
    testutil::ScopedBlockNames blocks{{}};
    std::unique_ptr<MachineWorld> world;
};

// The store's own operations: what each takes or gives, what it leaves and
// whether the machine hears of the drain.
TEST_F(ElectricComponentTest, StoreOperations) {
    enum Op { Drain, DrainFromOpenSide, DrainFromClosedSide, Consume, RechargeBy, RechargeFromUnregisteredSide };
    struct Case {
        const char* what;
        Op op;
        int energy, amount, cap;
        int result;  // taken, or 1/0 for tryConsume, unused otherwise
        int left;
        std::vector<int> drained;
    };
    // A drain gives what there is, so asking 10 of 4 yields 4, while consuming is all or nothing,
    // so asking 8 of 7 leaves 7. The machine hears of a drain only when something was taken, and
    // never of a consume. The cap limits what is added: 80 + 50 stops at 100, but a store already
    // at 120 is not lowered.
    const Case cases[] = {
        {"drain more than stored", Drain, 4, 10, 0, 4, 0, {4}},
        {"drain from an empty store", Drain, 0, 5, 0, 0, 0, {}},
        {"drain less than stored", Drain, 9, 5, 0, 5, 4, {5}},
        {"drain through a side that allows it", DrainFromOpenSide, 9, 20, 0, 9, 0, {9}},
        {"drain through a side that refuses", DrainFromClosedSide, 9, 5, 0, 0, 9, {}},
        {"consume exactly the store", Consume, 7, 7, 0, 1, 0, {}},
        {"consume more than stored", Consume, 7, 8, 0, 0, 7, {}},
        {"recharge up to the cap", RechargeBy, 80, 50, 100, 0, 100, {}},
        {"recharge below the cap", RechargeBy, 10, 50, 100, 0, 60, {}},
        {"recharge above the cap lowers nothing", RechargeBy, 120, 50, 100, 0, 120, {}},
        {"recharge from a side never registered", RechargeFromUnregisteredSide, 0, 0, 100, 0, 0, {}},
    };
    for (const Case& c : cases) {
        auto machine = make({0, 0, 0}, c.energy);
        // East is the one side opened, which makes it the open side of the cases below and West
        // the closed one. The plain drain names no side and is not bound by this mask.
        machine->drainMask = Side::East.mask();
        ElectricComponent& electric = machine->getComponent<ElectricComponent>();
        // The recharge cases leave this at 0, which is what their rows list as the result.
        int result = 0;
        switch (c.op) {
        case Drain: result = electric.drainEnergy(c.amount); break;
        case DrainFromOpenSide: result = electric.drainEnergyFromSide(Side::East, c.amount); break;
        case DrainFromClosedSide: result = electric.drainEnergyFromSide(Side::West, c.amount); break;
        case Consume: result = electric.tryConsume(c.amount) ? 1 : 0; break;
        case RechargeBy: electric.rechargeBy(c.amount, c.cap); break;
        // The machine has not been updated, so no side is registered; the call must leave the
        // store as it was.
        case RechargeFromUnregisteredSide: electric.rechargeFrom(Side::North, c.cap); break;
        }
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(electric.getEnergy(), c.left) << c.what;
        EXPECT_EQ(machine->drained, c.drained) << c.what;
    }
}

// A network drains its machines nearest first, skipping those that refuse
// the face, and stops once the request is met.
TEST_F(ElectricComponentTest, RechargeFromLinkDrainsNearestFirst) {
    auto refusing = make({1, 0, 0}, 100);
    auto nearer = make({2, 0, 0}, 30);
    auto farther = make({3, 0, 0}, 100);
    auto last = make({4, 0, 0}, 100);
    // The first machine is left out on purpose: it keeps its default mask, which refuses West, so
    // its energy must stay at 100.
    for (auto* m : {nearer.get(), farther.get(), last.get()}) m->drainMask = Side::West.mask();
    // The endpoints are listed by growing distance, and the link is drained in that order.
    auto link = std::make_shared<ElectricLink>(std::vector<ElectricLink::Endpoint>{
        {refusing, Side::West}, {nearer, Side::West}, {farther, Side::West}, {last, Side::West}});

    auto consumer = make({0, 0, 0}, 10);
    ElectricComponent& electric = consumer->getComponent<ElectricComponent>();
    // The store has 10 and wants 80, so it needs 70: 30 empties the nearer machine, 40 leaves 60
    // in the farther one, and the last is not reached.
    electric.rechargeFrom(link, 80);
    EXPECT_EQ(electric.getEnergy(), 80);
    EXPECT_EQ(refusing->getComponent<ElectricComponent>().getEnergy(), 100);
    EXPECT_EQ(nearer->getComponent<ElectricComponent>().getEnergy(), 0);
    EXPECT_EQ(farther->getComponent<ElectricComponent>().getEnergy(), 60);
    EXPECT_EQ(last->getComponent<ElectricComponent>().getEnergy(), 100) << "asked only when still short";
    // A null link and the dummy link are both valid arguments that supply nothing. The cap of 200
    // leaves plenty of room, so any gain would show.
    electric.rechargeFrom(nullptr, 200);
    electric.rechargeFrom(ElectricLink::dummyLink, 200);
    EXPECT_EQ(electric.getEnergy(), 80);
    // A removed machine drops out of the link.
    nearer.reset();
    farther.reset();
    electric.rechargeFrom(link, 90);
    // The missing 10 comes from the last machine, taking it from 100 to 90. Had the link kept the
    // farther machine alive, its 60 would have covered this and the last would still hold 100.
    EXPECT_EQ(electric.getEnergy(), 90);
    EXPECT_EQ(last->getComponent<ElectricComponent>().getEnergy(), 90);
}

// Batteries: the store fills from one up to its cap and empties into one;
// other items are ignored.
TEST_F(ElectricComponentTest, BatteriesFillAndEmptyTheStore) {
    auto machine = make({0, 0, 0}, 20);
    ElectricComponent& electric = machine->getComponent<ElectricComponent>();
    ItemStack battery("main:battery", 1);
    // charge() gives access to the charge kept with this stack, so the test can set it here and
    // read it back later.
    testitems::battery().charge(battery).charge = 500;
    // The cap applies to the store: 120 - 20 = 100 is taken, which leaves 400 of the battery's
    // 500.
    electric.rechargeFrom(battery, 120);
    EXPECT_EQ(electric.getEnergy(), 120);
    EXPECT_EQ(testitems::battery().charge(battery).charge, 400);
    ItemStack stick("main:stick", 1);
    // The cap is far above the stored 120, so a stick that gave anything would be noticed.
    electric.rechargeFrom(stick, 1000);
    electric.drainEnergyInto(stick);
    EXPECT_EQ(electric.getEnergy(), 120);
    // The whole store moves into the battery: 400 + 120 = 520.
    electric.drainEnergyInto(battery);
    EXPECT_EQ(electric.getEnergy(), 0);
    EXPECT_EQ(testitems::battery().charge(battery).charge, 520);
    EXPECT_TRUE(machine->drained.empty()) << "emptying into an item is no drain";
}

// Each call asks the stack in hand, also when the kind changes from one call
// to the next, two or three kinds taking turns.
TEST_F(ElectricComponentTest, BatteriesCountByTheKindInHand) {
    auto machine = make({0, 0, 0}, 0);
    ElectricComponent& electric = machine->getComponent<ElectricComponent>();
    ItemStack battery("main:battery", 1), stick("main:stick", 1), ingot("main:ironIngot", 1);
    testitems::battery().charge(battery).charge = 50;
    // The steps share one store and one battery, so each row starts where the last one ended.
    // Energy and charge add up to 50 in every row, so a transfer can neither lose nor create
    // energy.
    const struct {
        const char* what;
        bool recharge;
        ItemStack* stack;
        int energy, charge;
    } steps[] = {
        {"a stick gives nothing", true, &stick, 0, 50},
        {"a battery after the stick gives its charge", true, &battery, 50, 0},
        {"a stick after the battery takes nothing", false, &stick, 50, 0},
        {"a battery after the stick takes the store", false, &battery, 0, 50},
        {"a stick after the battery gives nothing", true, &stick, 0, 50},
        // Three kinds in turn.
        {"an ingot after the stick gives nothing", true, &ingot, 0, 50},
        {"a battery after the ingot and the stick gives its charge", true, &battery, 50, 0},
        {"a stick after the battery takes nothing", false, &stick, 50, 0},
        {"an ingot after the stick takes nothing", false, &ingot, 50, 0},
        {"a battery after the stick and the ingot takes the store", false, &battery, 0, 50},
    };
    for (const auto& step : steps) {
        // The cap of 100 is above the 50 in play, so it never cuts a transfer short.
        if (step.recharge) electric.rechargeFrom(*step.stack, 100);
        else electric.drainEnergyInto(*step.stack);
        EXPECT_EQ(electric.getEnergy(), step.energy) << step.what;
        // The battery is checked even when another item was in hand, to catch a call that acts on
        // the kind used before.
        EXPECT_EQ(testitems::battery().charge(battery).charge, step.charge) << step.what;
    }
}

// Registered sides follow the machine's answers step by step; the state
// keeps energy and sides, and a short state only the energy.
TEST_F(ElectricComponentTest, SidesFollowTheMachineAndState) {
    ChunkHandle chunk = world->readyChunk({0, 0, 0});
    auto machine = make({0, 0, 0}, 0);
    ElectricComponent& electric = machine->getComponent<ElectricComponent>();
    machine->wireMask = Side::East.mask() | Side::Top.mask();
    machine->updateAll();
    EXPECT_EQ(electric.getConnectedSides(), Side::East.mask() | Side::Top.mask());
    // East is swapped for West while Top stays, so a single update has to drop one side, add
    // another and keep a third.
    machine->wireMask = Side::West.mask() | Side::Top.mask();
    machine->updateAll();
    EXPECT_EQ(electric.getConnectedSides(), Side::West.mask() | Side::Top.mask());

    electric.addEnergy(300);
    std::vector<uint8_t> state;
    electric.serializeState(state);
    // 300 is 0x012C, written as four little-endian bytes, followed by one byte with the mask of
    // registered sides.
    EXPECT_EQ(state, (std::vector<uint8_t>{0x2C, 0x01, 0, 0, uint8_t(Side::West.mask() | Side::Top.mask())}));
    struct Case {
        std::vector<uint8_t> bytes;
        int energy;
        uint8_t sides;
    };
    // Five bytes restore everything. Four hold the energy but no sides, so the mask stays 0. Three
    // are too few for the energy, so it stays 0 as well and is not built from a partial number.
    for (const Case& c : {Case{state, 300, uint8_t(Side::West.mask() | Side::Top.mask())},
                          Case{{0x2C, 0x01, 0, 0}, 300, 0}, Case{{0x2C, 0x01, 0}, 0, 0}}) {
        // Each state is read into a new, empty store, so whatever it holds afterwards came from
        // the bytes.
        auto back = make({0, 0, 0}, 0);
        back->getComponent<ElectricComponent>().deserializeState(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(back->getComponent<ElectricComponent>().getEnergy(), c.energy) << c.bytes.size();
        EXPECT_EQ(back->getComponent<ElectricComponent>().getConnectedSides(), c.sides) << c.bytes.size();
    }
}

} // namespace
