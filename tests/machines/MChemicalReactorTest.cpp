// The chemical reactor on a small local world with the game's content: its
// whole casing structure, cooling and burning out, coils heating it from
// the chamber's batteries, the reaction table at its temperatures and
// periods, the conditions on its data channels, verbs, state entry and
// configuration.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/Async.h"
#include "items/IEnergyContainingItem.h"
#include "blocks/kinds/MultiBlock.h"
#include "machines/MChemicalReactor.h"
#include "machines/MCombustionGenerator.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/MultiBlockComponent.h"
#include "machines/MachineConfig.h"
#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialContainers.h"
#include "support/BlockWorld.h"
#include "support/LogCapture.h"
#include "support/NetworkFixtures.h"
#include "support/TestUtil.h"

namespace mchemicalreactortest {

using testutil::NetWorld;
using Position = Machine::Position;
using Comparator = MChemicalReactor::Comparator;
using Channel = DataLink::Channel;

class MChemicalReactorTest : public testutil::ContentWorldTest {
protected:
    MChemicalReactorTest() : ContentWorldTest({16, 32, 16}) {}

    std::shared_ptr<MChemicalReactor> reactor(const Position& at = {0, 0, 4}, int o = 0) {
        world->putMultiBlock(at, "main:chemicalReactor", o);
        return world->machineAt<MChemicalReactor>(at);
    }
    static int count(MChemicalReactor& machine, const std::string& item) {
        return machine.chamber().countItems(ItemStack(item, 1));
    }

};

// One cooling step moves a tenth of the way to 300 K, at least one kelvin.
TEST_F(MChemicalReactorTest, CoolsTowardRoomTemperature) {
    auto machine = reactor();
    struct Case {
        int from, to;
    } cases[] = {{300, 300}, {290, 291}, {305, 304}, {320, 318}, {1000, 930}, {299, 300}, {0, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        machine->heatUp(c.from - machine->getTemperature());
        machine->coolDown();
        EXPECT_EQ(machine->getTemperature(), c.to);
    }
}

// Bit 2 of the meta shows a reactor above 450 K, the orientation bits stay
// and the others are cleared; above 10000 K after cooling it burns out, its
// block replaced and its chamber's stacks dropped into the world.
TEST_F(MChemicalReactorTest, HotLookAndBurningOut) {
    auto machine = reactor({0, 0, 4}, 2);
    world->setBlockMeta({0, 0, 4}, 2 | 8, false);
    machine->heatUp(150);
    machine->updateMetadata();
    EXPECT_EQ(world->metaAt({0, 0, 4}), 2);
    machine->heatUp(1);
    machine->updateMetadata();
    EXPECT_EQ(world->metaAt({0, 0, 4}), 6);

    struct Case {
        const char* what;
        int temperature;
        const char* blockAfter;
    } cases[] = {
        {"10000 after cooling stays", 11078, "main:chemicalReactor"},
        {"10001 after cooling burns out", 11080, "main:burntChemicalReactor"},
    };
    int x = -8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Position at(x, 16, 4);
        x += 8;
        auto hot = reactor(at);
        hot->chamber().setStackInSlot(7, ItemStack("main:coal", 5));
        hot->heatUp(c.temperature - hot->getTemperature());
        size_t dropped = testutil::droppedStacks(*world).size();
        world->steps(1);
        EXPECT_EQ(world->getBlockAt(at)->getName(), c.blockAfter);
        bool burnt = std::string(c.blockAfter) == "main:burntChemicalReactor";
        EXPECT_EQ(world->getMachine(at) == nullptr, burnt);
        std::vector<std::string> drops = testutil::droppedStacks(*world);
        EXPECT_EQ(drops.size(), dropped + (burnt ? 1 : 0));
        if (burnt) {
            EXPECT_NE(std::find(drops.begin(), drops.end(), "5 main:coal"), drops.end());
        }
    }
}

// Switched on, coils draw a joule a step each from the chamber's batteries
// and heat the reactor 20 K per joule; switched off they do nothing.
TEST_F(MChemicalReactorTest, CoilsHeatFromTheChambersBatteries) {
    auto machine = reactor();
    machine->chamber().setStackInSlot(0, testutil::batteryWith(5000));
    machine->chamber().setStackInSlot(5, ItemStack("main:coil", 3));
    world->steps(10);
    EXPECT_EQ(machine->getTemperature(), 300);
    EXPECT_EQ(testutil::energyIn(machine->chamber().getStackInSlot(0)), 5000);

    machine->setSwitch(true);
    world->steps(1);
    EXPECT_EQ(testutil::energyIn(machine->chamber().getStackInSlot(0)), 4997);
    EXPECT_EQ(machine->getTemperature(), 354) << "360, then a tenth of the way back";
    world->steps(9);
    EXPECT_EQ(testutil::energyIn(machine->chamber().getStackInSlot(0)) + machine->getBufferedEnergy(), 5000 - 30);

    machine->onDataInputVerb("TurnOff");
    int before = testutil::energyIn(machine->chamber().getStackInSlot(0));
    int hot = machine->getTemperature();
    world->steps(5);
    EXPECT_EQ(testutil::energyIn(machine->chamber().getStackInSlot(0)), before);
    EXPECT_LT(machine->getTemperature(), hot);
}

// A battery in the chamber tops itself up from the network at the
// structure's energy connector, here a real generator's wire, while the
// reactor is switched on; every unit burnt is in the generator or the
// battery.
TEST_F(MChemicalReactorTest, ChamberBatteriesChargeFromTheEnergyConnector) {
    const Position at(0, 0, 4);
    glm::ivec3 right = MultiBlock::Structure::getRightVector(0);
    Side face = Side::West;
    for (Side side : Side::all)
        if (side.out() == Position(right.x, right.y, right.z)) face = side;
    world->putMultiBlock(at, "main:chemicalReactor", 0, [&](const MultiBlock::Structure::Element& element) {
        bool port = element.x == 2 && element.y == 2 && element.z == 0;
        return static_cast<uint8_t>(port ? MultiBlockComponent::ElectricInput | face.asNumber() << 4 : 0);
    });
    auto machine = world->machineAt<MChemicalReactor>(at);
    ASSERT_NE(machine, nullptr);
    const Position outside =
        MultiBlock::Structure::elementPosition(at, 0, {2, 2, 0, "main:tinCasing"}) + face.out();
    world->put(outside, "main:copperWire");
    world->put(outside + face.out(), "main:combustionGenerator", static_cast<uint8_t>(face.opposite().asNumber()));
    auto generator = world->machineAt<MCombustionGenerator>(outside + face.out());
    generator->setSwitch(true);
    generator->getComponent<FluidComponent>().addFluid("main:petrol", 100);
    machine->chamber().setStackInSlot(12, testutil::batteryWith(0));
    world->steps(20);
    EXPECT_EQ(testutil::energyIn(machine->chamber().getStackInSlot(12)), 0) << "switched off";
    machine->setSwitch(true);
    world->steps(40);
    int charged = testutil::energyIn(machine->chamber().getStackInSlot(12));
    EXPECT_GT(charged, 0);
    EXPECT_EQ((100 - generator->getPetrolLevel()) / 2 * 70, generator->getStoredEnergy() + charged);
}

// A reaction runs when the reactor is hot enough and the world time is a
// multiple of its period, switched on or not; it takes its inputs and
// gives its output, once per set of inputs.
TEST_F(MChemicalReactorTest, ReactionsRunAtTheirTemperature) {
    struct Case {
        const char* what;
        int temperature;
        bool switchedOn;
        int steps;
        int lime, green, white;
    } cases[] = {
        {"hot enough, switched off", 3000, false, 15, 2, 0, 0},
        {"hot enough, switched on", 3000, true, 15, 2, 0, 0},
        {"at room temperature", 300, false, 30, 0, 1, 1},
    };
    int x = -8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto machine = reactor({x, 16, 4});
        x += 8;
        machine->setSwitch(c.switchedOn);
        machine->chamber().setStackInSlot(3, ItemStack("main:greenDye", 1));
        machine->chamber().setStackInSlot(9, ItemStack("main:whiteDye", 1));
        machine->heatUp(c.temperature - machine->getTemperature());
        world->steps(c.steps);
        EXPECT_EQ(count(*machine, "main:limeDye"), c.lime);
        EXPECT_EQ(count(*machine, "main:greenDye"), c.green);
        EXPECT_EQ(count(*machine, "main:whiteDye"), c.white);
    }
}

// Channel i is on while condition i holds over the chamber's counts.
TEST_F(MChemicalReactorTest, ConditionsDriveTheChannels) {
    struct Compare {
        int left;
        Comparator comparator;
        int right;
        bool result;
    } compares[] = {
        {3, Comparator::Never, 3, false},       {2, Comparator::Less, 3, true},     {3, Comparator::Less, 3, false},
        {3, Comparator::LessOrEqual, 3, true},  {3, Comparator::Equal, 3, true},    {4, Comparator::Equal, 3, false},
        {4, Comparator::Greater, 3, true},      {3, Comparator::Greater, 3, false}, {3, Comparator::GreaterOrEqual, 3, true},
        {0, Comparator::GreaterOrEqual, 0, true},
    };
    for (const Compare& c : compares)
        EXPECT_EQ(MChemicalReactor::isComparisonTrue(c.left, c.comparator, c.right), c.result)
            << c.left << " " << static_cast<int>(c.comparator) << " " << c.right;

    auto machine = reactor();
    machine->chamber().setStackInSlot(0, ItemStack("main:coal", 4));
    machine->chamber().setStackInSlot(20, ItemStack("main:coal", 3));
    machine->conditions[0] = {ItemStack("main:coal", 1), Comparator::GreaterOrEqual, 7};
    machine->conditions[1] = {ItemStack("main:coal", 1), Comparator::Less, 7};
    machine->conditions[2] = {ItemStack(), Comparator::GreaterOrEqual, 0};
    machine->conditions[3] = {ItemStack("main:stick", 1), Comparator::GreaterOrEqual, 0};
    DataLink::Channels expected;
    expected += Channel::Channel0;
    expected += Channel::Channel3;
    EXPECT_EQ(machine->getActiveChannels(), expected);
}

// "TurnOn" and "TurnOff" switch it; any other verb, also one differing
// only in case, is logged and changes nothing.
TEST_F(MChemicalReactorTest, VerbsSwitchIt) {
    auto machine = reactor();
    machine->onDataInputVerb("TurnOn");
    EXPECT_TRUE(machine->isSwitchedOn());
    machine->onDataInputVerb("turnoff");
    EXPECT_TRUE(machine->isSwitchedOn());
    EXPECT_EQ(log.with("MChemicalReactor::onDataInputVerb(): received an unknown verb 'turnoff'").size(), 1u);
    machine->onDataInputVerb("TurnOff");
    EXPECT_FALSE(machine->isSwitchedOn());
}

// Energy is handed out from the buffer first; the chamber's batteries are
// drawn only for what the buffer lacks; belts fill the chamber.
TEST_F(MChemicalReactorTest, EnergyFromTheBufferThenTheBatteries) {
    auto machine = reactor();
    machine->returnEnergy(50);
    EXPECT_EQ(machine->drainEnergy(30), 30);
    EXPECT_EQ(machine->drainEnergy(30), 20) << "no energy item: what the buffer holds";
    machine->chamber().setStackInSlot(2, testutil::batteryWith(10));
    machine->chamber().setStackInSlot(4, testutil::batteryWith(100));
    machine->returnEnergy(5);
    EXPECT_EQ(machine->drainEnergy(40), 40);
    EXPECT_EQ(testutil::energyIn(machine->chamber().getStackInSlot(2)), 0);
    EXPECT_EQ(testutil::energyIn(machine->chamber().getStackInSlot(4)), 75);
    EXPECT_EQ(machine->getBufferedEnergy(), 0);

    machine->chamber().setStackInSlot(6, ItemStack("main:coal", 100));
    ItemStack entering("main:coal", 200);
    machine->onItemStackEntering(Side::West, entering);
    EXPECT_TRUE(entering.isEmpty());
    EXPECT_EQ(machine->chamber().getStackInSlot(6).getStackSize(), 256);
    EXPECT_EQ(count(*machine, "main:coal"), 300);
}

// The state entry reads back; a temperature outside 0 to 10000 or a
// negative buffer is refused and logged, the chamber kept. A configuration
// carries the switch and the conditions, not the temperature.
TEST_F(MChemicalReactorTest, StateAndConfiguration) {
    auto machine = reactor();
    machine->setSwitch(true);
    machine->heatUp(500);
    machine->returnEnergy(12);
    machine->conditions[2] = {ItemStack("main:coal", 1), Comparator::Equal, 9};
    machine->chamber().setStackInSlot(1, ItemStack("main:coil", 2));
    std::vector<uint8_t> entry;
    machine->serializeMachineFile(entry);
    auto loaded = std::make_shared<MChemicalReactor>(*world, Position(0, 0, 4));
    loaded->deserializeMachineFile(entry.data(), entry.size());
    EXPECT_TRUE(loaded->isSwitchedOn());
    EXPECT_EQ(loaded->getTemperature(), 800);
    EXPECT_EQ(loaded->getBufferedEnergy(), 12);
    EXPECT_EQ(loaded->conditions, machine->conditions);
    EXPECT_EQ(count(*loaded, "main:coil"), 2);

    struct Case {
        const char* what;
        int32_t temperature, buffered, fluid;
        bool refused;
    } cases[] = {
        {"the hottest it can be", 10000, 0, 0, false},
        {"hotter than a reactor lasts", 10001, 0, 0, true},
        {"below zero", -1, 0, 0, true},
        {"a negative energy buffer", 300, -5, 0, true},
        {"a negative fluid buffer", 300, 0, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> own;
        serializeInto(own, true, c.temperature, c.buffered, std::map<std::string, int32_t>{{"main:water", c.fluid}},
                      machine->conditions);
        auto target = std::make_shared<MChemicalReactor>(*world, Position(0, 0, 4));
        size_t before = log.with("refused").size();
        target->deserializeState(own.data(), own.size());
        EXPECT_EQ(target->getTemperature(), c.refused ? 300 : c.temperature);
        EXPECT_EQ(target->isSwitchedOn(), !c.refused);
        EXPECT_EQ(log.with("refused").size(), before + (c.refused ? 1 : 0));
    }

    MachineConfig config;
    machine->saveConfig(config);
    EXPECT_EQ(config.blockName, "main:chemicalReactor");
    EXPECT_EQ(config.displayName, "Chemical Reactor");
    auto other = reactor({0, 16, 4});
    ASSERT_TRUE(other->loadConfig(config));
    EXPECT_TRUE(other->isSwitchedOn());
    EXPECT_EQ(other->conditions, machine->conditions);
    EXPECT_EQ(other->getTemperature(), 300);
}

} // namespace mchemicalreactortest
