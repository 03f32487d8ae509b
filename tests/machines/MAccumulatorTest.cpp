// The accumulator on a small local world with the game's content: charged
// from a real generator through a wire on its input face and from a battery,
// discharged through its other faces and into a battery, every unit counted.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Async.h"
#include "machines/MAccumulator.h"
#include "machines/MCombustionGenerator.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "progression/ElectronicsMilestone.h"
#include "serial/SerialContainers.h"
#include "support/LogCapture.h"
#include "support/NetworkFixtures.h"
#include "support/TestUtil.h"

namespace maccumulatortest {

using testutil::NetWorld;
using Position = Machine::Position;

class MAccumulatorTest : public testutil::ContentWorldTest {
protected:

    std::shared_ptr<MAccumulator> accumulator(const Position& at, Side input) {
        world->put(at, "main:accumulator", static_cast<uint8_t>(input.asNumber()));
        return world->machineAt<MAccumulator>(at);
    }

};

// One step with batteries: "supply" fills the store up to 100000, "drain"
// takes what it can; the placer is credited whenever a step ends full.
TEST_F(MAccumulatorTest, BatteriesFillAndDrainTheStore) {
    struct Case {
        const char* what;
        int energy;
        int supply, drain; // -1: no battery
        int energyAfter, supplyAfter, drainAfter;
        bool credited;
    } cases[] = {
        {"an empty store takes the whole battery", 0, 5000, -1, 5000, 0, -1, false},
        {"up to 100000 and no further", 99000, 5000, -1, 100000, 4000, -1, true},
        {"full with nothing to do", 100000, -1, -1, 100000, -1, -1, true},
        {"a full store charges a battery and is no longer full", 100000, -1, 0, 95000, -1, 5000, false},
        {"a battery takes what the store holds", 3000, -1, 4000, 2000, -1, 5000, false},
        {"one battery into the other through the store", 0, 2500, 1000, 0, 0, 3500, false},
    };
    int x = -16;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto machine = accumulator({x, 8, 0}, Side::West);
        x += 2;
        auto placer = world->letIn(c.what);
        machine->getComponent<AttributionComponent>().attribute(AttributionComponent::placedKey, *placer);
        machine->getComponent<ElectricComponent>().addEnergy(c.energy);
        if (c.supply >= 0) store(*machine, "supply").setStackInSlot(0, testutil::batteryWith(c.supply));
        if (c.drain >= 0) store(*machine, "drain").setStackInSlot(0, testutil::batteryWith(c.drain));
        world->steps(1);
        EXPECT_EQ(machine->getEnergy(), c.energyAfter);
        if (c.supply >= 0) {
            EXPECT_EQ(testutil::energyIn(store(*machine, "supply").getStackInSlot(0)), c.supplyAfter);
        }
        if (c.drain >= 0) {
            EXPECT_EQ(testutil::energyIn(store(*machine, "drain").getStackInSlot(0)), c.drainAfter);
        }
        EXPECT_EQ(c.energy + std::max(c.supply, 0) + std::max(c.drain, 0),
                  c.energyAfter + std::max(c.supplyAfter, 0) + std::max(c.drainAfter, 0));
        EXPECT_EQ(placer->getMilestoneProgress().count(ElectronicsMilestone::ID) != 0, c.credited);
    }
}

// Wires connect on all six faces; only the input face charges the store and
// only the others discharge it. A real generator charges it through a wire
// on its input face; a consumer beyond its East face draws it down; every
// unit burnt is held by one of the three.
TEST_F(MAccumulatorTest, ChargedOnItsInputFaceDrainedOnTheOthers) {
    auto machine = accumulator({3, 0, 0}, Side::West);
    for (Side side : Side::all) {
        EXPECT_TRUE(machine->canConnectElectricWire(side)) << side.name();
        EXPECT_EQ(machine->canDrainEnergyFromSide(side), side != Side::West) << side.name();
    }
    world->put({0, 0, 0}, "main:combustionGenerator", Side::East.asNumber());
    auto generator = world->machineAt<MCombustionGenerator>({0, 0, 0});
    generator->setSwitch(true);
    generator->getComponent<FluidComponent>().addFluid("main:petrol", 400);
    for (int x = 1; x <= 2; ++x) world->put({x, 0, 0}, "main:copperWire");
    world->steps(100);
    int made = (400 - generator->getPetrolLevel()) / 2 * 70;
    EXPECT_EQ(made, 100 * 70);
    EXPECT_GT(machine->getEnergy(), 0);
    EXPECT_EQ(made, generator->getStoredEnergy() + machine->getEnergy());
    // The network on the input face cannot take the energy back.
    EXPECT_EQ(machine->getComponent<ElectricComponent>().drainEnergyFromSide(Side::West, 10), 0);

    world->put({4, 0, 0}, "main:copperWire");
    world->put({5, 0, 0}, "test:consumer");
    auto consumer = world->getMachine({5, 0, 0});
    world->steps(150);
    int burnt = (400 - generator->getPetrolLevel()) / 2 * 70;
    EXPECT_EQ(burnt, 400 / 2 * 70);
    int drawn = consumer->getComponent<ElectricComponent>().getEnergy();
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(burnt, generator->getStoredEnergy() + machine->getEnergy() + drawn);
}

// A store read outside 0 to 100000 is brought within it and logged; the
// accumulator writes no state of its own.
TEST_F(MAccumulatorTest, StoredEnergyIsBounded) {
    struct Case {
        int read, kept;
    } cases[] = {{100000, 100000}, {100001, 100000}, {-5, 0}, {40, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        auto machine = std::make_shared<MAccumulator>(*world, Position(0, 0, 0));
        std::vector<uint8_t> own;
        machine->serializeState(own);
        EXPECT_TRUE(own.empty());
        std::vector<uint8_t> entry;
        std::map<std::string, std::vector<uint8_t>> entries;
        serializeInto(entries["main:electricComponent"], int32_t(c.read), uint8_t(0));
        serializeInto(entry, entries);
        size_t before = log.with("outside 0 to 100000").size();
        machine->deserializeMachineFile(entry.data(), entry.size());
        EXPECT_EQ(machine->getEnergy(), c.kept);
        EXPECT_EQ(log.with("outside 0 to 100000").size(), before + (c.read == c.kept ? 0 : 1));
    }
}

} // namespace maccumulatortest
