// The pump between two barrels on pipes, powered through a wire: its sides,
// what it moves a step, what it spends, and that fluid and energy are only
// moved, never made or lost.
#include <gtest/gtest.h>

#include "machines/MPump.h"
#include "machines/MQuartzClock.h"
#include "machines/MachineConfig.h"
#include "serial/SerialContainers.h"
#include "support/MachineKindFixture.h"

namespace pumptest {

using Position = Machine::Position;

class PumpTest : public testutil::MachineKindTest {
protected:
    // Barrel (West) → pipe → pump (meta 2: in West, out East, power from
    // Bottom) → pipe → barrel (East); a generator below the pump's wire.
    void build(int water, int y = 0) {
        pump = place<MPump>({0, y, 0}, "main:pump", 2);
        world->put({-1, y, 0}, "main:fluidPipe");
        source = world->place({-2, y, 0}, "test:barrel");
        world->put({1, y, 0}, "main:fluidPipe");
        sink = world->place({2, y, 0}, "test:barrel");
        world->put({0, y, -1}, "main:copperWire");
        generator = world->place({0, y, -2}, "test:generator");
        for (Side side : Side::all) source->getComponent<FluidComponent>().setDefaultFluidOnSide(side, "main:water");
        source->getComponent<FluidComponent>().addFluid("main:water", water);
    }
    int fluidTotal(const std::string& fluid) {
        int buffered = pump->getBufferedFluid() == fluid ? static_cast<int>(pump->getBufferedAmount()) : 0;
        return fluidOf(*source, fluid) + fluidOf(*sink, fluid) + buffered;
    }

    std::shared_ptr<MPump> pump;
    std::shared_ptr<Machine> source, sink, generator;
};

// The input side is (meta + 4) mod 6, the output its opposite, power from
// North when the input is vertical, else from Bottom; pipes join only the
// two fluid sides, wires only the power side.
TEST_F(PumpTest, SidesFollowTheMeta) {
    const struct {
        int meta;
        Side in, out, power;
    } cases[] = {{0, Side::Bottom, Side::Top, Side::North}, {1, Side::Top, Side::Bottom, Side::North},
                 {2, Side::West, Side::East, Side::Bottom}, {5, Side::North, Side::South, Side::Bottom}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meta);
        auto at = place<MPump>({3 * c.meta, 6, 0}, "main:pump", static_cast<uint8_t>(c.meta));
        EXPECT_EQ(at->getInputSide(), c.in);
        EXPECT_EQ(at->getOutputSide(), c.out);
        EXPECT_EQ(at->getElectricInputSide(), c.power);
        for (Side side : Side::all) {
            EXPECT_EQ(at->canConnectFluidPipe(side), side == c.in || side == c.out);
            EXPECT_EQ(at->canConnectElectricWire(side), side == c.power);
            EXPECT_EQ(at->getMaxFluidToAccept(side, "main:water"), 0);
            EXPECT_EQ(at->getMaxFluidToRelease(side, "main:water"), 0);
        }
    }
}

// Per row: the rate, the water in the source and what each step leaves in
// the sink; a step that moves fluid costs 1 energy, one that moves nothing
// costs none.
TEST_F(PumpTest, PumpsUpToItsRate) {
    const struct {
        uint32_t rate;
        int water;
        std::vector<int> sink;
    } cases[] = {
        {1000, 300, {300, 300}},
        {100, 300, {100, 200, 300, 300}},
        {1000, 2500, {1000, 2000, 2500, 2500}},
    };
    int y = -8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        SCOPED_TRACE(c.water);
        // Each row on its own line of the world; the rows before stand still.
        build(c.water, y += 4);
        pump->pumpingRate = c.rate;
        world->steps(1); // the pump is off: the generator fills, nothing moves
        EXPECT_EQ(fluidOf(*sink, "main:water"), 0);
        pump->setSwitch(true);
        int moving = 0;
        for (size_t k = 0; k < c.sink.size(); ++k) {
            SCOPED_TRACE(k);
            int before = energyOf(*generator) + energyOf(*pump);
            world->steps(1);
            int after = energyOf(*generator) + energyOf(*pump);
            bool moved = fluidOf(*sink, "main:water") != (k == 0 ? 0 : c.sink[k - 1]);
            moving += moved;
            EXPECT_EQ(fluidOf(*sink, "main:water"), c.sink[k]);
            EXPECT_EQ(fluidTotal("main:water"), c.water);
            EXPECT_EQ(after, before + 100 - (moved ? 1 : 0));
        }
        EXPECT_EQ(moving, static_cast<int>(c.sink.size()) - 1);
        EXPECT_EQ(pump->getBufferedAmount(), 0u);
        EXPECT_EQ(pump->getBufferedFluid(), "");
    }
}

// Switched off the pump keeps its buffer; pumping by hand moves fluid
// without energy or switch. A rate lowered below the buffer takes nothing
// more (and gives nothing back to the source); a buffer of another fluid
// blocks intake until it is pushed out.
TEST_F(PumpTest, BufferHoldsOneFluid) {
    build(800);
    source->getComponent<FluidComponent>().addFluid("main:oil", 400);
    testutil::net(sink).accept = 0; // the sink refuses for now
    world->steps(1);                // the pipes join the pump, which is off
    pump->pumpingRate = 500;
    EXPECT_TRUE(pump->pumpIn());
    EXPECT_EQ(pump->getBufferedAmount(), 500u);
    EXPECT_FALSE(pump->pumpOut());
    world->steps(2);
    EXPECT_EQ(pump->getBufferedAmount(), 500u);
    EXPECT_EQ(energyOf(*pump), 0);

    pump->pumpingRate = 200;
    pump->setSwitch(true);
    world->steps(2);
    EXPECT_EQ(pump->getBufferedAmount(), 500u);
    EXPECT_EQ(fluidOf(*source, "main:water"), 300);
    EXPECT_EQ(fluidTotal("main:water"), 800);

    pump->fluidToPump = "main:oil";
    world->steps(3);
    EXPECT_EQ(pump->getBufferedFluid(), "main:water");
    EXPECT_EQ(pump->getBufferedAmount(), 500u);
    EXPECT_EQ(fluidOf(*source, "main:oil"), 400);
    EXPECT_EQ(fluidTotal("main:water"), 800);
    EXPECT_EQ(energyOf(*pump), 1) << "charged, never spent";

    testutil::net(sink).accept = 1000;
    world->steps(1); // the water leaves; the empty buffer forgets it
    EXPECT_EQ(fluidOf(*sink, "main:water"), 500);
    EXPECT_EQ(pump->getBufferedFluid(), "");
    world->steps(2);
    EXPECT_EQ(fluidOf(*sink, "main:oil"), 400);
    EXPECT_EQ(fluidTotal("main:oil"), 400);
    EXPECT_EQ(fluidTotal("main:water"), 800);
}

// Rate, switch and chosen fluid go to another pump; a rate the panel cannot
// set keeps the pump's own. A saved state out of range is logged and the
// pump starts from its defaults.
TEST_F(PumpTest, ConfigurationAndDamagedState) {
    auto from = place<MPump>({0, 5, 0}, "main:pump");
    auto to = place<MPump>({2, 5, 0}, "main:pump");
    auto clock = place<MQuartzClock>({4, 5, 0}, "main:quartzClock");
    from->pumpingRate = 250;
    from->setSwitch(true);
    from->fluidToPump = "main:oil";
    MachineConfig config;
    from->saveConfig(config);
    EXPECT_EQ(config.blockName, "main:pump");
    EXPECT_EQ(config.displayName, "Pump");
    EXPECT_FALSE(clock->loadConfig(config));
    EXPECT_TRUE(to->loadConfig(config));
    EXPECT_EQ(to->pumpingRate, 250u);
    EXPECT_TRUE(to->isSwitchedOn());
    EXPECT_EQ(to->fluidToPump, std::optional<std::string>("main:oil"));

    config.componentConfigs[""] = serialize(uint32_t(5000), false, std::optional<std::string>());
    EXPECT_TRUE(to->loadConfig(config));
    EXPECT_EQ(to->pumpingRate, 250u);
    EXPECT_FALSE(to->isSwitchedOn());

    const struct {
        const char* what;
        std::vector<uint8_t> own;
    } damaged[] = {
        {"rate 0", serialize(std::string(), uint32_t(0), uint32_t(0), true, std::optional<std::string>())},
        {"rate beyond the panel's", serialize(std::string("main:water"), uint32_t(3000000000u), uint32_t(5), true,
                                              std::optional<std::string>())},
        {"buffer over the rate", serialize(std::string("main:water"), uint32_t(100), uint32_t(101), true,
                                           std::optional<std::string>())},
        {"amount without a fluid", serialize(std::string(), uint32_t(100), uint32_t(50), true,
                                             std::optional<std::string>())},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.what);
        auto loaded = std::make_shared<MPump>(*world, Position(7, 7, 7));
        std::map<std::string, std::vector<uint8_t>> entry{{"", d.own}};
        std::vector<uint8_t> bytes = serialize(entry);
        loaded->deserializeMachineFile(bytes.data(), bytes.size());
        EXPECT_EQ(loaded->pumpingRate, 1000u);
        EXPECT_EQ(loaded->getBufferedAmount(), 0u);
        EXPECT_EQ(loaded->getBufferedFluid(), "");
        EXPECT_FALSE(loaded->isSwitchedOn());
    }
    EXPECT_EQ(log.with("saved state out of range").size(), 4u);
}

} // namespace pumptest
