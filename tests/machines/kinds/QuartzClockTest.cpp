// The quartz clock powered through a wire, sending its square waves over a
// data cable to a lamp; its energy threshold, its battery slot, its
// configuration and periods too long to double.
#include <gtest/gtest.h>

#include <limits>

#include "items/Battery.h"
#include "machines/MLogicBox.h"
#include "machines/MQuartzClock.h"
#include "machines/MachineConfig.h"
#include "machines/components/DataCableComponent.h"
#include "support/MachineKindFixture.h"

namespace quartzclocktest {

using Position = Machine::Position;
using Channels = DataLink::Channels;

class QuartzClockTest : public testutil::MachineKindTest {};

// Channel k of periods p is lit while t mod 2p < p; the lamp at the end of
// the cable sees the clock's channels in the same step, and each rising
// edge of channel 0 fires its "TurnOn" once.
TEST_F(QuartzClockTest, SquareWavesReachTheLamp) {
    auto clock = place<MQuartzClock>({0, 0, 0}, "main:quartzClock", Side::East.asNumber());
    world->put({0, 0, -1}, "main:copperWire");
    world->place({0, 0, -2}, "test:generator");
    line({1, 0, 0}, {3, 0, 0}, "main:dataCable");
    auto lamp = world->place({4, 0, 0}, "test:lamp");
    clock->periods = {1, 10, 0, 3};
    world->steps(3); // the clock's store fills from the wire
    int rises = 0;
    bool wasLit = testutil::net(lamp).getComponent<DataCableComponent>().getLastKnownInputs().contains(
        DataLink::Channel::Channel0);
    testutil::net(lamp).verbs.clear();
    for (int k = 0; k < 45; ++k) {
        uint64_t t = world->getWorldTime();
        Channels expected;
        // Written out per period rather than through the clock's own test.
        if (t % 2 < 1) expected += DataLink::Channel::Channel0;
        if (t % 20 < 10) expected += DataLink::Channel::Channel1;
        if (t % 6 < 3) expected += DataLink::Channel::Channel3;
        world->steps(1);
        SCOPED_TRACE(t);
        EXPECT_EQ(clock->getComponent<DataCableComponent>().getOutputs(), expected);
        EXPECT_EQ(lamp->getComponent<DataCableComponent>().getLastKnownInputs(), expected);
        bool lit = expected.contains(DataLink::Channel::Channel0);
        if (lit && !wasLit) ++rises;
        wasLit = lit;
    }
    int ons = 0;
    for (const std::string& verb : testutil::net(lamp).verbs) ons += verb == "TurnOn";
    EXPECT_EQ(ons, rises);
    EXPECT_GT(rises, 20);
}

// 4 energy or more lights the channels and the update takes 4; 3 or less
// is dark and the update takes nothing. Periods of 0 never light, though
// the energy is still drawn.
TEST_F(QuartzClockTest, FourEnergyAStep) {
    const struct {
        int stored;
        std::array<uint64_t, 4> periods;
        Channels lit;
        int after;
    } cases[] = {
        {4, {1000, 0, 0, 1000}, Channels::fromRepr(9), 0},
        {3, {1000, 0, 0, 1000}, Channels(), 3},
        {10, {0, 0, 0, 0}, Channels(), 6},
    };
    int x = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto clock = place<MQuartzClock>({x += 2, 5, 0}, "main:quartzClock");
        clock->periods = c.periods;
        clock->getComponent<ElectricComponent>().addEnergy(c.stored);
        EXPECT_EQ(clock->getActiveChannels(), c.lit);
        clock->update();
        EXPECT_EQ(energyOf(*clock), c.after);
    }
}

// A battery in "recharge" powers the clock up to 1000; the battery loses
// exactly what the clock gains.
TEST_F(QuartzClockTest, RunsFromABattery) {
    auto clock = place<MQuartzClock>({0, 0, 0}, "main:quartzClock");
    ItemStack battery("main:battery", 1);
    battery.getItemAs<Battery>()->pushEnergy(battery, 1500);
    store(*clock, "recharge").setStackInSlot(0, battery);
    world->steps(1);
    ItemStack after = store(*clock, "recharge").getStackInSlot(0);
    EXPECT_EQ(energyOf(*clock), 996);
    EXPECT_EQ(after.getItemAs<Battery>()->getEnergy(after), 500);
    world->steps(1);
    after = store(*clock, "recharge").getStackInSlot(0);
    EXPECT_EQ(energyOf(*clock), 996);
    EXPECT_EQ(after.getItemAs<Battery>()->getEnergy(after), 496);
}

// Periods too long to double: the channel is lit for the first `period`
// steps of the world and dark after; nothing divides by zero.
TEST_F(QuartzClockTest, PeriodsTooLongToDouble) {
    const uint64_t half = uint64_t(1) << 63, max = std::numeric_limits<uint64_t>::max();
    const struct {
        uint64_t period, time;
        bool lit;
    } cases[] = {
        {half, 0, true},      {half, half - 1, true},         {half, half, false},
        {max, max - 1, true}, {(uint64_t(1) << 62), half - 1, false}, {(uint64_t(1) << 62), half, true},
        {0, 0, false},        {1, 0, true},                   {1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        SCOPED_TRACE(c.time);
        EXPECT_EQ(MQuartzClock::isLitAt(c.period, c.time), c.lit);
    }
}

// The periods go with a configuration to another clock, not to a logic box.
TEST_F(QuartzClockTest, ConfigurationCarriesThePeriods) {
    auto from = place<MQuartzClock>({0, 0, 0}, "main:quartzClock");
    auto to = place<MQuartzClock>({2, 0, 0}, "main:quartzClock");
    auto box = place<MLogicBox>({4, 0, 0}, "main:logicBox");
    from->periods = {5, 0, 7, uint64_t(1) << 40};
    MachineConfig config;
    from->saveConfig(config);
    EXPECT_EQ(config.blockName, "main:quartzClock");
    EXPECT_EQ(config.displayName, "Quartz clock");
    EXPECT_TRUE(to->loadConfig(config));
    EXPECT_EQ(to->periods, from->periods);
    EXPECT_FALSE(box->loadConfig(config));
    // A configuration of the block without the clock's own entry changes nothing.
    config.componentConfigs.erase("");
    to->periods = {1, 1, 1, 1};
    EXPECT_TRUE(to->loadConfig(config));
    EXPECT_EQ(to->periods, (std::array<uint64_t, 4>{1, 1, 1, 1}));
}

} // namespace quartzclocktest
