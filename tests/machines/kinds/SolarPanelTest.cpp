// The solar panel over a wire to a consumer: what it gathers under a clear
// sky, by day and night, what a block in its column does, and where it
// works at all.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "machines/MSolarPanel.h"
#include "serial/SerialContainers.h"
#include "support/MachineKindFixture.h"
#include "worldgen/WeatherManager.h"

namespace solarpaneltest {

using Position = Machine::Position;

class SolarPanelTest : public testutil::MachineKindTest {
protected:
    // A panel at the position with a wire below it and a consumer below that.
    void build(const Position& at) {
        panel = place<MSolarPanel>(at, "main:solarPanel");
        world->put(at + Position(0, 0, -1), "main:copperWire");
        consumer = world->place(at + Position(0, 0, -2), "test:consumer");
        ASSERT_TRUE(world->stepUntil([&] { return panel->isSkyScanned(); }));
    }
    // Steps at the time of day, which each step moves on and this puts back,
    // counting independently the units the panel turns out.
    int stepAt(int timeOfDay, int steps, float& gathered) {
        int units = 0;
        for (int k = 0; k < steps; ++k) {
            world->setTimeOfDay(timeOfDay);
            gathered += world->getWeather().getCloudCover() * world->getSunIntensity();
            if (gathered >= 1) ++units;
            gathered -= std::floor(gathered);
            world->steps(1);
        }
        return units;
    }

    std::shared_ptr<MSolarPanel> panel;
    std::shared_ptr<Machine> consumer;
};

// By day every whole unit gathered reaches the consumer through the wire,
// by night nothing is gathered; the fraction carries over from step to step.
TEST_F(SolarPanelTest, GathersByDayIntoTheWire) {
    build({0, 0, 2});
    const struct {
        const char* when;
        int timeOfDay;
        bool sunny;
    } cases[] = {{"noon", 21600, true}, {"morning", 5000, true}, {"night", 60000, false}};
    float gathered = panel->getAccumulatedEnergy();
    int total = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        world->setTimeOfDay(c.timeOfDay);
        EXPECT_EQ(world->getSunIntensity() > 0, c.sunny);
        int units = stepAt(c.timeOfDay, 300, gathered);
        total += units;
        EXPECT_EQ(energyOf(*consumer), total);
        EXPECT_FLOAT_EQ(panel->getAccumulatedEnergy(), gathered);
        EXPECT_EQ(energyOf(*panel), 0) << "every unit was taken the step it came";
        if (!c.sunny) {
            EXPECT_EQ(units, 0);
        }
    }
    // The test's weather gives clouds in daylight: the day gathered something.
    ASSERT_GT(total, 0);
}

// The panel holds at most one unit: without a taker the rest is lost.
TEST_F(SolarPanelTest, HoldsOneUnit) {
    panel = place<MSolarPanel>({0, 0, 2}, "main:solarPanel");
    ASSERT_TRUE(world->stepUntil([&] { return panel->isSkyScanned(); }));
    float gathered = 0;
    int units = stepAt(21600, 600, gathered);
    ASSERT_GT(units, 1);
    EXPECT_EQ(energyOf(*panel), 1);
}

// A block 128 above the panel stops it, one 129 above does not; removing
// the block resumes gathering in the next step, without a new scan.
TEST_F(SolarPanelTest, ColumnOfOneHundredTwentyEight) {
    build({0, 0, 2});
    const struct {
        int height;
        bool stops;
    } cases[] = {{1, true}, {128, true}, {129, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        Position above(0, 0, 2 + c.height);
        world->hold(above, above);
        world->put(above, "main:stone");
        EXPECT_EQ(panel->getObstructed().any(), c.stops);
        float before = panel->getAccumulatedEnergy(), gathered = before;
        int drawn = energyOf(*consumer);
        int units = stepAt(21600, 60, gathered);
        if (c.stops) {
            EXPECT_EQ(panel->getAccumulatedEnergy(), before);
            EXPECT_EQ(energyOf(*consumer), drawn);
        } else {
            EXPECT_EQ(energyOf(*consumer), drawn + units);
        }
        world->put(above, "main:air");
        EXPECT_FALSE(panel->getObstructed().any());
        gathered = panel->getAccumulatedEnergy();
        stepAt(21600, 1, gathered);
        EXPECT_FLOAT_EQ(panel->getAccumulatedEnergy(), gathered) << "gathering again";
    }
    EXPECT_TRUE(panel->getObstructed().none());
}

// Below height −16 the panel neither scans nor gathers; at −16 it works.
TEST_F(SolarPanelTest, DeepUndergroundDoesNothing) {
    auto deep = place<MSolarPanel>({5, 5, -17}, "main:solarPanel");
    auto shallow = place<MSolarPanel>({7, 7, -16}, "main:solarPanel");
    ASSERT_TRUE(world->stepUntil([&] { return shallow->isSkyScanned(); }));
    float gathered = 0;
    stepAt(21600, 200, gathered);
    EXPECT_FALSE(deep->isSkyScanned());
    EXPECT_EQ(deep->getAccumulatedEnergy(), 0);
    EXPECT_EQ(energyOf(*deep), 0);
    EXPECT_EQ(energyOf(*shallow), 1);
}

// A drain through the wire grants the placer the solar achievement; only
// the bottom side takes a wire or gives energy.
TEST_F(SolarPanelTest, DrainGrantsAchievementBelowOnly) {
    build({0, 0, 2});
    EXPECT_FALSE(achieved("main:Electronics", 15));
    float gathered = 0;
    stepAt(21600, 300, gathered);
    ASSERT_GT(energyOf(*consumer), 0);
    EXPECT_TRUE(achieved("main:Electronics", 15));
    for (Side side : Side::all) {
        EXPECT_EQ(panel->canConnectElectricWire(side), side == Side::Bottom);
        EXPECT_EQ(panel->canDrainEnergyFromSide(side), side == Side::Bottom);
    }
}

// A stored fraction that cannot come from play is logged and the panel
// starts from none, keeping the rest of its state.
TEST_F(SolarPanelTest, DamagedFractionStartsFromNone) {
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -3.0f, 7.5f}) {
        SCOPED_TRACE(bad);
        auto loaded = std::make_shared<MSolarPanel>(*world, Position(3, 3, 3));
        std::vector<uint8_t> own = serialize(bad, true);
        own.resize(own.size() + 16, 0);
        own[5] = 0x04;
        std::map<std::string, std::vector<uint8_t>> entry{{"", own}};
        std::vector<uint8_t> bytes = serialize(entry);
        loaded->deserializeMachineFile(bytes.data(), bytes.size());
        EXPECT_EQ(loaded->getAccumulatedEnergy(), 0);
        EXPECT_TRUE(loaded->isSkyScanned());
        EXPECT_TRUE(loaded->getObstructed().test(2));
    }
    EXPECT_EQ(log.with("gathered energy").size(), 4u);
}

} // namespace solarpaneltest
