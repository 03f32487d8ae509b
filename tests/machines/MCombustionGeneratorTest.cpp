// The combustion generator on a small local world with the game's content:
// petrol in from pipes and capsules, energy out to the wire it faces and to
// a battery, the on/off look, the switch in its state and configuration.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Async.h"
#include "machines/MCombustionGenerator.h"
#include "machines/MachineConfig.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "machines/components/AttributionComponent.h"
#include "progression/FossilFuelsMilestone.h"
#include "support/LogCapture.h"
#include "support/NetworkFixtures.h"
#include "support/TestUtil.h"

namespace mcombustiongeneratortest {

using testutil::NetWorld;
using Position = Machine::Position;

class MCombustionGeneratorTest : public testutil::ContentWorldTest {
protected:

    std::shared_ptr<MCombustionGenerator> generator(const Position& at, uint8_t meta) {
        world->put(at, "main:combustionGenerator", meta);
        return world->machineAt<MCombustionGenerator>(at);
    }

};

// Petrol burns 2 a step into 70 energy while the store holds at most 930;
// the meta's bit 2 shows a burning step and its face bits stay.
TEST_F(MCombustionGeneratorTest, BurnsPetrolIntoEnergy) {
    struct Case {
        const char* what;
        bool on;
        int petrol, energy, steps;
        int petrolAfter, energyAfter;
        bool burning; // in the last step
    } cases[] = {
        {"930 stored: one step fills to 1000", true, 10, 930, 1, 8, 1000, true},
        {"then nothing until it is drained", true, 10, 930, 2, 8, 1000, false},
        {"931 stored: nothing burns", true, 10, 931, 1, 10, 931, false},
        {"one unit of petrol stays", true, 1, 0, 5, 1, 0, false},
        {"three units: one burn", true, 3, 0, 5, 1, 70, false},
        {"switched off", false, 10, 0, 3, 10, 0, false},
        {"ten steps", true, 100, 0, 10, 80, 700, true},
        {"up to 1000 and no further", true, 100, 0, 20, 72, 980, false},
    };
    int x = -16;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto machine = generator({x, 8, 0}, Side::North.asNumber());
        x += 2;
        machine->setSwitch(c.on);
        machine->getComponent<FluidComponent>().addFluid("main:petrol", c.petrol);
        machine->getComponent<ElectricComponent>().addEnergy(c.energy);
        world->steps(c.steps);
        EXPECT_EQ(machine->getPetrolLevel(), c.petrolAfter);
        EXPECT_EQ(machine->getStoredEnergy(), c.energyAfter);
        EXPECT_EQ(world->metaAt(machine->getPosition()), Side::North.asNumber() | (c.burning ? 4 : 0));
        // Every 2 petrol burnt is 70 energy, no more, no less.
        EXPECT_EQ((c.petrol - c.petrolAfter) / 2 * 70, c.energyAfter - c.energy);
    }
}

// Only petrol is accepted, only through the top or from the supply slot,
// and only up to 20000 held; a capsule gives what fits and keeps the rest.
TEST_F(MCombustionGeneratorTest, TakesPetrolUpToItsTank) {
    auto machine = generator({0, 0, 0}, 0);
    FluidComponent& tank = machine->getComponent<FluidComponent>();
    tank.addFluid("main:petrol", 19990);
    EXPECT_EQ(machine->getMaxFluidToAccept(Side::Top, "main:petrol"), 10);
    EXPECT_EQ(machine->getMaxFluidToAccept(std::nullopt, "main:petrol"), 10);
    EXPECT_EQ(machine->getMaxFluidToAccept(Side::Bottom, "main:petrol"), 0);
    EXPECT_EQ(machine->getMaxFluidToAccept(Side::Top, "main:water"), 0);
    EXPECT_EQ(machine->getMaxFluidToRelease(Side::Top, "main:petrol"), 0);
    EXPECT_EQ(tank.pushFluid(Side::Top, "main:water", 50), 0);
    for (Side side : Side::all) EXPECT_EQ(machine->canConnectFluidPipe(side), side == Side::Top) << side.name();

    store(*machine, "supply").setStackInSlot(0, testutil::capsuleWith("main:petrol", 5000));
    world->steps(1);
    EXPECT_EQ(machine->getPetrolLevel(), 20000);
    EXPECT_EQ(testutil::fluidIn(store(*machine, "supply").getStackInSlot(0)), 4990);
    store(*machine, "supply").setStackInSlot(0, testutil::capsuleWith("main:water", 5000));
    machine->setSwitch(true);
    world->steps(3);
    EXPECT_EQ(testutil::fluidIn(store(*machine, "supply").getStackInSlot(0)), 5000);
    EXPECT_EQ(tank.getFluidAmount("main:water"), 0);
}

// The wire attaches, and the network drains, only on the face the block
// looks toward; a battery in "drain" is charged also while switched off.
TEST_F(MCombustionGeneratorTest, GivesEnergyThroughItsFaceAndToABattery) {
    auto machine = generator({0, 0, 0}, Side::South.asNumber());
    for (Side side : Side::all) {
        EXPECT_EQ(machine->canConnectElectricWire(side), side == Side::South) << side.name();
        EXPECT_EQ(machine->canDrainEnergyFromSide(side), side == Side::South) << side.name();
    }
    world->steps(1);
    EXPECT_EQ(machine->getComponent<ElectricComponent>().getConnectedSides(), Side::South.mask());

    machine->getComponent<ElectricComponent>().addEnergy(800);
    store(*machine, "drain").setStackInSlot(0, testutil::batteryWith(4500));
    world->steps(1);
    EXPECT_EQ(machine->getStoredEnergy(), 300);
    EXPECT_EQ(testutil::energyIn(store(*machine, "drain").getStackInSlot(0)), 5000);
    EXPECT_EQ(world->metaAt({0, 0, 0}), Side::South.asNumber());
}

// A burning step credits the player who placed the generator, while in the
// world.
TEST_F(MCombustionGeneratorTest, BurningCreditsThePlacer) {
    auto machine = generator({0, 0, 0}, 0);
    auto placer = world->letIn("placer");
    machine->getComponent<AttributionComponent>().attribute(AttributionComponent::placedKey, *placer);
    machine->setSwitch(true);
    world->steps(1);
    EXPECT_TRUE(placer->getMilestoneProgress().empty()) << "nothing burnt";
    machine->getComponent<FluidComponent>().addFluid("main:petrol", 2);
    world->steps(1);
    EXPECT_EQ(placer->getMilestoneProgress().at(FossilFuelsMilestone::ID) & (uint64_t{1} << 5), uint64_t{1} << 5);
}

// The switch is the whole own state and configuration; a damaged tank or
// store read from the entry is brought within range and logged.
TEST_F(MCombustionGeneratorTest, SwitchStateAndConfiguration) {
    auto machine = generator({0, 0, 0}, 0);
    machine->setSwitch(true);
    machine->getComponent<FluidComponent>().addFluid("main:petrol", 300);
    std::vector<uint8_t> entry;
    machine->serializeMachineFile(entry);
    auto loaded = std::make_shared<MCombustionGenerator>(*world, Position(0, 0, 0));
    loaded->deserializeMachineFile(entry.data(), entry.size());
    EXPECT_TRUE(loaded->isSwitchedOn());
    EXPECT_EQ(loaded->getPetrolLevel(), 300);

    MachineConfig config;
    machine->saveConfig(config);
    EXPECT_EQ(config.blockName, "main:combustionGenerator");
    EXPECT_EQ(config.displayName, "Combustion Generator");
    EXPECT_EQ(config.componentConfigs.at(""), std::vector<uint8_t>{1});
    auto target = generator({4, 0, 0}, 0);
    ASSERT_TRUE(target->loadConfig(config));
    EXPECT_TRUE(target->isSwitchedOn());

    auto damaged = std::make_shared<MCombustionGenerator>(*world, Position(0, 0, 0));
    damaged->getComponent<FluidComponent>().addFluid("main:petrol", 90000);
    damaged->getComponent<ElectricComponent>().addEnergy(-70);
    damaged->onDeserialized();
    EXPECT_EQ(damaged->getPetrolLevel(), 20000);
    EXPECT_EQ(damaged->getStoredEnergy(), 0);
    EXPECT_EQ(log.with("outside 0 to").size(), 2u);
}

} // namespace mcombustiongeneratortest
