// The substation fed through a casing's energy connector and drawn by a
// consumer: energy counted in and out, its fill level, its channel
// conditions on the data cable, its battery slots and its configuration.
#include <gtest/gtest.h>

#include "items/Battery.h"
#include "machines/MPump.h"
#include "machines/MSubstation.h"
#include "machines/MachineConfig.h"
#include "machines/components/DataCableComponent.h"
#include "serial/SerialContainers.h"
#include "support/MachineKindFixture.h"

namespace substationtest {

using Position = Machine::Position;
using Channels = DataLink::Channels;
using C = DataLink::Channel;
using Op = MSubstation::Operator;

class SubstationTest : public testutil::MachineKindTest {};

// A generator beyond the energy connector makes 100 a step; the substation
// takes it in, the consumer below draws it out. Every unit is accounted for
// in the statistics and the stores.
TEST_F(SubstationTest, EnergyInThroughTheConnectorOutThroughTheWires) {
    auto station = place<MSubstation>({0, 0, 0}, "main:substation");
    connector({0, 0, 0}, {1, 0, 0}, Side::East, 1);
    line({2, 0, 0}, {3, 0, 0}, "main:copperWire");
    auto generator = world->place({4, 0, 0}, "test:generator");
    world->steps(2);
    EXPECT_EQ(station->getStats().powerIn, 100);
    EXPECT_EQ(energyOf(*station), 100);
    EXPECT_EQ(energyOf(*generator), 100) << "made after the substation took its last 100";
    auto consumer = world->place({0, 0, -1}, "test:consumer");
    world->steps(3); // the consumer joins the network and empties the store
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        int before = energyOf(*station) + energyOf(*generator) + energyOf(*consumer);
        world->steps(1);
        EXPECT_EQ(energyOf(*station) + energyOf(*generator) + energyOf(*consumer), before + 100)
            << "only the generator adds";
        EXPECT_EQ(station->getStats().powerIn, 100);
        EXPECT_EQ(energyOf(*station), 0) << "the consumer drew everything";
        EXPECT_EQ(station->getStats().powerOut, 100) << "what the consumer drew since the last step";
    }
}

// The meta value's bits 2-3 show (energy × 3) / 2,000,000; bits 0-1 stay.
// Stores beyond the capacity (impossible in play) show the top level
// instead of overflowing into the block's bits.
TEST_F(SubstationTest, FillLevelInTheMeta) {
    const struct {
        int energy;
        int level;
    } cases[] = {{0, 0},       {666666, 0},  {666667, 1},  {1333333, 1}, {1333334, 2},
                 {1999999, 2}, {2000000, 3}, {800000000, 3}, {-5, 0}};
    int x = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.energy);
        EXPECT_EQ(MSubstation::fillLevel(c.energy), c.level);
        auto station = place<MSubstation>({x += 2, 0, 0}, "main:substation", 2);
        station->getComponent<ElectricComponent>().addEnergy(c.energy);
        station->update();
        EXPECT_EQ(world->metaAt({x, 0, 0}), 2 | (c.level << 2));
    }
}

// Conditions light their channels on the data cable above; at exactly the
// value neither "below" nor "above" holds; a channel without a condition
// stays dark.
TEST_F(SubstationTest, ConditionsLightChannels) {
    auto station = place<MSubstation>({0, 0, 0}, "main:substation");
    line({0, 0, 1}, {1, 0, 1}, "main:dataCable");
    auto lamp = world->place({2, 0, 1}, "test:lamp");
    station->setCondition(C::Channel1, Op::Below, 100);
    station->setCondition(C::Channel2, Op::Above, 100);
    station->setCondition(C::Channel3, static_cast<Op>(7), 100);
    EXPECT_EQ(station->getChannelUpdateCounter(), 3);
    world->steps(2); // the cable joins both
    const struct {
        int energy;
        Channels lit;
    } cases[] = {{99, Channels::fromRepr(2)}, {100, Channels()}, {101, Channels::fromRepr(4)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.energy);
        ElectricComponent& electric = station->getComponent<ElectricComponent>();
        electric.addEnergy(c.energy - electric.getEnergy());
        world->steps(1);
        EXPECT_EQ(station->getActiveChannels(), c.lit);
        EXPECT_EQ(lamp->getComponent<DataCableComponent>().getLastKnownInputs(), c.lit);
    }
}

// A battery in "supply" is emptied into the store, one in "drain" filled
// from it; energy moves, none is made or lost.
TEST_F(SubstationTest, BatterySlots) {
    auto station = place<MSubstation>({0, 0, 0}, "main:substation");
    ItemStack full("main:battery", 1);
    full.getItemAs<Battery>()->pushEnergy(full, Battery::capacity);
    store(*station, "supply").setStackInSlot(0, full);
    store(*station, "drain").setStackInSlot(0, ItemStack("main:battery", 1));
    station->getComponent<ElectricComponent>().addEnergy(1000);
    auto charge = [&](const char* slot) {
        ItemStack stack = store(*station, slot).getStackInSlot(0);
        return stack.getItemAs<Battery>()->getEnergy(stack);
    };
    const int total = 1000 + Battery::capacity;
    world->steps(1);
    EXPECT_EQ(charge("supply"), 0);
    EXPECT_EQ(charge("drain"), Battery::capacity);
    EXPECT_EQ(energyOf(*station) + charge("supply") + charge("drain"), total);
    EXPECT_EQ(station->getStats().powerIn, Battery::capacity);
    world->steps(1);
    EXPECT_EQ(station->getStats().powerOut, Battery::capacity) << "what the drain slot took last step";
}

// Loading conditions for channels 1 and 2 keeps the one on channel 3; a
// pump's configuration is refused.
TEST_F(SubstationTest, ConfigurationMergesConditions) {
    auto from = place<MSubstation>({0, 0, 0}, "main:substation");
    auto to = place<MSubstation>({4, 0, 0}, "main:substation");
    auto pump = place<MPump>({8, 0, 0}, "main:pump");
    from->setCondition(C::Channel1, Op::Below, 10);
    from->setCondition(C::Channel2, Op::Above, 20);
    to->setCondition(C::Channel3, Op::Above, 30);
    to->setCondition(C::Channel1, Op::Above, 99);
    MachineConfig config;
    from->saveConfig(config);
    EXPECT_EQ(config.blockName, "main:substation");
    EXPECT_EQ(config.displayName, "Substation");
    int counter = to->getChannelUpdateCounter();
    EXPECT_TRUE(to->loadConfig(config));
    EXPECT_EQ(to->getChannelUpdateCounter(), counter + 1);
    const auto& conditions = to->getChannelConditions();
    ASSERT_EQ(conditions.size(), 3u);
    EXPECT_EQ(conditions.at(C::Channel1).op, Op::Below);
    EXPECT_EQ(conditions.at(C::Channel1).value, 10);
    EXPECT_EQ(conditions.at(C::Channel2).value, 20);
    EXPECT_EQ(conditions.at(C::Channel3).value, 30);
    MachineConfig pumpConfig;
    pump->saveConfig(pumpConfig);
    EXPECT_FALSE(to->loadConfig(pumpConfig));
    EXPECT_EQ(to->getChannelUpdateCounter(), counter + 1);
}

// A saved store beyond the capacity is logged and clamped, so that the
// wires cannot draw energy that was never stored; the slots stay.
TEST_F(SubstationTest, DamagedStoreIsClamped) {
    auto station = place<MSubstation>({0, 0, 0}, "main:substation");
    store(*station, "drain").setStackInSlot(0, ItemStack("main:battery", 1));
    station->getComponent<ElectricComponent>().addEnergy(2000000000);
    std::vector<uint8_t> entry;
    station->serializeMachineFile(entry);
    auto loaded = std::make_shared<MSubstation>(*world, Position(5, 5, 5));
    loaded->deserializeMachineFile(entry.data(), entry.size());
    EXPECT_EQ(energyOf(*loaded), MSubstation::capacity);
    EXPECT_EQ(store(*loaded, "drain").getStackInSlot(0).getItem()->getName(), "main:battery");
    EXPECT_EQ(log.with("out of range").size(), 1u);
}

} // namespace substationtest
