// The compost bin on a small local world with the game's food: food taken
// into at most four cells, compost by each food's times, a drain that must
// take the whole yield, and the cells in the state entry.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Async.h"
#include "machines/MCompostBin.h"
#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialContainers.h"
#include "support/BlockWorld.h"
#include "support/LogCapture.h"
#include "support/NetworkFixtures.h"
#include "support/TestUtil.h"

namespace mcompostbintest {

using testutil::NetWorld;
using Position = Machine::Position;
using Cell = MCompostBin::CompostCell;

class MCompostBinTest : public testutil::ContentWorldTest {
protected:

    std::shared_ptr<MCompostBin> bin(const Position& at) {
        world->put(at, "main:compostBin");
        return world->machineAt<MCompostBin>(at);
    }

};

// Bins side by side, each fed one food in the first step: compost comes in
// the step its food's decomposition time has passed, one per 1800 feeding
// steps, and only when the drain takes the whole yield.
TEST_F(MCompostBinTest, CompostByTheFoodsTimes) {
    struct Case {
        const char* what;
        const char* food;
        const char* drain;
        // The drain after 1 + 1799, 1 + 3599 and 1 + 3600 steps.
        const char* at1800;
        const char* at3600;
        const char* at3601;
    } cases[] = {
        {"an apple: 4 after 3600 steps", "main:apple", "", "empty", "empty", "4 main:compost"},
        {"a baked apple: 6", "main:bakedApple", "", "empty", "empty", "6 main:compost"},
        {"a cooked mushroom: 1 after 1800", "main:cookedMushroom", "", "empty", "1 main:compost", "1 main:compost"},
        {"bread takes 72000 steps", "main:bread", "", "empty", "empty", "empty"},
        {"a drain of 253 has no room for 4", "main:apple", "253 main:compost", "253 main:compost",
         "253 main:compost", "253 main:compost"},
        {"a drain of 252 takes 4", "main:apple", "252 main:compost", "252 main:compost", "252 main:compost",
         "256 main:compost"},
        {"a drain holding something else waits", "main:apple", "5 main:stick", "5 main:stick", "5 main:stick",
         "5 main:stick"},
    };
    std::vector<std::shared_ptr<MCompostBin>> bins;
    int x = -16;
    for (const Case& c : cases) {
        auto machine = bin({x++, 0, 0});
        store(*machine, "supply").setStackInSlot(0, ItemStack(c.food, 1));
        ItemStack drain;
        if (*c.drain) {
            std::string text = c.drain;
            size_t space = text.find(' ');
            drain = ItemStack(text.substr(space + 1), std::stoi(text.substr(0, space)));
        }
        store(*machine, "drain").setStackInSlot(0, drain);
        bins.push_back(machine);
    }
    world->steps(1);
    for (size_t k = 0; k < bins.size(); ++k) {
        SCOPED_TRACE(cases[k].what);
        EXPECT_TRUE(bins[k]->supplySlot().isEmpty());
        ASSERT_EQ(bins[k]->getCells().size(), 1u);
        EXPECT_EQ(bins[k]->getCells().front().itemName, cases[k].food);
    }
    auto check = [&](const char* Case::*column) {
        for (size_t k = 0; k < bins.size(); ++k) {
            SCOPED_TRACE(cases[k].what);
            EXPECT_EQ(testutil::describeStack(bins[k]->drainSlot()), cases[k].*column);
        }
    };
    world->steps(1799);
    check(&Case::at1800);
    world->steps(1800);
    check(&Case::at3600);
    world->steps(1);
    check(&Case::at3601);

    // Once the player takes compost, the waiting cell finishes next step.
    MCompostBin& blocked = *bins[4];
    ASSERT_EQ(blocked.getCells().size(), 1u);
    uint64_t counter = blocked.getCellUpdateCounter();
    store(blocked, "drain").setStackInSlot(0, ItemStack("main:compost", 250));
    world->steps(1);
    EXPECT_EQ(testutil::describeStack(blocked.drainSlot()), "254 main:compost");
    EXPECT_TRUE(blocked.getCells().empty());
    EXPECT_EQ(blocked.getCellUpdateCounter(), counter + 1);
}

// At most four cells: food waits in "supply" until one finishes. Only food
// goes into "supply", and nothing into "drain".
TEST_F(MCompostBinTest, FourCellsAtMost) {
    auto machine = bin({0, 0, 0});
    EXPECT_TRUE(store(*machine, "supply").isAllowedStackInSlot(0, ItemStack("main:apple", 3)));
    EXPECT_FALSE(store(*machine, "supply").isAllowedStackInSlot(0, ItemStack("main:stick", 1)));
    EXPECT_FALSE(store(*machine, "drain").isAllowedStackInSlot(0, ItemStack("main:compost", 1)));
    store(*machine, "supply").setStackInSlot(0, ItemStack("main:apple", 6));
    world->steps(3);
    EXPECT_EQ(machine->getCells().size(), 3u);
    world->steps(3);
    EXPECT_EQ(machine->getCells().size(), 4u);
    EXPECT_EQ(testutil::describeStack(machine->supplySlot()), "2 main:apple");
    EXPECT_EQ(machine->getCellUpdateCounter(), 4u);
}

// The cells read back; more than four cells are refused and logged; a cell
// naming no food yields nothing and goes, logged.
TEST_F(MCompostBinTest, CellsInTheState) {
    auto machine = bin({0, 0, 0});
    store(*machine, "supply").setStackInSlot(0, ItemStack("main:bread", 2));
    world->steps(2);
    std::vector<uint8_t> entry;
    machine->serializeMachineFile(entry);
    auto loaded = std::make_shared<MCompostBin>(*world, Position(0, 0, 0));
    loaded->deserializeMachineFile(entry.data(), entry.size());
    EXPECT_EQ(loaded->getCells(), machine->getCells());

    std::vector<uint8_t> five;
    serializeInto(five, std::list<Cell>(5, Cell{"main:apple", 1}));
    loaded->deserializeState(five.data(), five.size());
    EXPECT_TRUE(loaded->getCells().empty());
    EXPECT_EQ(log.with("5 compost cells").size(), 1u);

    std::vector<uint8_t> unknown;
    serializeInto(unknown, std::list<Cell>{{"main:stick", 0}, {"main:apple", world->getWorldTime()}});
    machine->deserializeState(unknown.data(), unknown.size());
    world->steps(1);
    ASSERT_EQ(machine->getCells().size(), 1u);
    EXPECT_EQ(machine->getCells().front().itemName, "main:apple");
    EXPECT_TRUE(machine->drainSlot().isEmpty());
    EXPECT_EQ(log.with("'main:stick' is no food").size(), 1u);
}

} // namespace mcompostbintest
