// The quartz clock's panel: opened by using the block, a period set on the
// host with each changed value pushed on its own, the channel and the clock
// checked for every command, and the recharge slot lit by what the cursor
// holds.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>

#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "gui/Color.h"
#include "machines/MOilRefinery.h"
#include "machines/MQuartzClock.h"
#include "panels/QuartzClockController.h"
#include "support/ControllerLink.h"
#include "support/MachineKindFixture.h"
#include "support/SlotHighlightTable.h"

namespace quartz_clock_controller_test {

class QuartzClockControllerTest : public testutil::MachineKindTest {
protected:
    void SetUp() override {
        MachineKindTest::SetUp();
        controllerRegistry.registerAllControllers();
        clock = place<MQuartzClock>(at, "main:quartzClock");
        ASSERT_NE(clock, nullptr);
    }

    const Position at{2, 2, 0};
    std::shared_ptr<MQuartzClock> clock;
};

TEST_F(QuartzClockControllerTest, UsingTheBlockOpensItsPanelWhichSetsAChannelsPeriod) {
    clock->periods = {3, 0, 0, 9};
    clock->getComponent<ElectricComponent>().addEnergy(40);
    QuartzClockController* panel = rightClick<QuartzClockController>(at);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->showEnergy.getIndex(), 11);
    EXPECT_EQ(panel->showPeriod.getIndex(), 12);
    EXPECT_EQ(panel->setPeriod.getIndex(), 13);
    EXPECT_EQ(panel->periodMirror(0), 0u) << "onConnect pushes nothing";
    player->getControllerChannel(0)->update();
    EXPECT_EQ(panel->periodMirror(0), 3u);
    EXPECT_EQ(panel->periodMirror(3), 9u);
    EXPECT_EQ(panel->getStoredEnergy(), 40);

    // The slider writes its mirror, then calls the operation.
    panel->periodMirror(2) = 7;
    panel->setPeriod(2, panel->periodMirror(2));
    EXPECT_EQ(clock->periods, (std::array<uint64_t, 4>{3, 0, 7, 9}));
    panel->setPeriod(0, 0);
    EXPECT_EQ(clock->periods[0], 0u) << "0 switches the channel off";
    EXPECT_EQ(panel->periodMirror(0), 0u);
}

// The host takes a channel of the four only, with any period; a refused call
// leaves every period of the clock and the panel as it was.
TEST_F(QuartzClockControllerTest, CommandsTakeOnlyTheFourChannels) {
    QuartzClockController* panel = rightClick<QuartzClockController>(at);
    ASSERT_NE(panel, nullptr);
    clock->periods = {1, 2, 3, 4};
    player->getControllerChannel(0)->update();
    const uint64_t huge = std::numeric_limits<uint64_t>::max();
    const struct {
        int32_t channel;
        uint64_t period;
        std::array<uint64_t, 4> expected;
    } cases[] = {
        {-1, 50, {1, 2, 3, 4}},
        {4, 50, {1, 2, 3, 4}},
        {std::numeric_limits<int32_t>::min(), 50, {1, 2, 3, 4}},
        {std::numeric_limits<int32_t>::max(), 50, {1, 2, 3, 4}},
        {3, huge, {1, 2, 3, huge}},
        {0, 60, {60, 2, 3, huge}},
    };
    for (const auto& c : cases) {
        panel->setPeriod(c.channel, c.period);
        EXPECT_EQ(clock->periods, c.expected) << c.channel;
        for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(panel->periodMirror(k), c.expected[k]) << c.channel;
    }
    world->steps(1); // a period beyond any cycle does no harm to the clock
    EXPECT_EQ(clock->periods[3], huge);
}

TEST_F(QuartzClockControllerTest, AfterTheClockIsRemovedCommandsReachNothing) {
    QuartzClockController* panel = rightClick<QuartzClockController>(at);
    ASSERT_NE(panel, nullptr);
    clock->onRemoving();
    panel->setPeriod(1, 20);
    EXPECT_EQ(clock->periods[1], 0u);
    clock->periods[2] = 5;
    panel->update();
    EXPECT_EQ(panel->periodMirror(1), 0u);
    EXPECT_EQ(panel->periodMirror(2), 0u);
    EXPECT_TRUE(panel->isCloseRequested());
}

TEST_F(QuartzClockControllerTest, BatteriesLightTheRechargeSlotFromTheCursorAndThePlayersSlotsByContent) {
    QuartzClockController* panel = rightClick<QuartzClockController>(at);
    ASSERT_NE(panel, nullptr);
    const ItemStack battery = testutil::batteryWith(10);
    const ItemStack coal("main:coal", 3);
    const glm::vec4 none(0.0f);
    testutil::expectSlotHighlights(*panel, *player, {
        {"a battery over the recharge slot", "machine.recharge", battery, {}, Color::rechargeHighlight},
        {"nothing over a charged recharge slot", "machine.recharge", {}, battery, none},
        {"coal over the recharge slot", "machine.recharge", coal, {}, none},
        {"a battery in the inventory", "player.inventory", {}, battery, Color::rechargeHighlight},
        {"coal in the inventory", "player.inventory", battery, coal, none},
        {"an empty inventory slot", "player.inventory", battery, {}, none},
    });
}

// Over a server: a new clock pushes nothing; a period changed on the host
// (as a loaded configuration does) pushes that channel alone; a client's
// push for a channel outside the four changes none of its mirrors. A panel
// on another machine pushes nothing.
TEST(QuartzClockControllerLinkTest, EachChangedValueIsPushedOnItsOwn) {
    testutil::ControllerLink link(true);
    auto machine = std::make_shared<MQuartzClock>(link.hostWorld(), Machine::Position{0, 0, 0});
    auto& client = link.connect<QuartzClockController>("main:QuartzClockController", machine);
    auto calls = [&] {
        std::vector<int> indices;
        for (const auto& message : link.takeHostSent())
            if (message.type == Protocol::MessageType::RemoteCall && message.payload.size() >= 2 &&
                message.payload[1] >= client.showEnergy.getIndex()) // the clock's own, not the slots'
                indices.push_back(message.payload[1]);
        return indices;
    };
    link.step();
    EXPECT_EQ(calls(), std::vector<int>{}) << "a new clock matches the panel's first values";
    machine->periods[2] = 12;
    link.step();
    EXPECT_EQ(calls(), std::vector<int>{12});
    EXPECT_EQ(client.periodMirror(2), 12u);

    client.setPeriod(1, 30);
    client.setPeriod(7, 30);
    link.pump();
    EXPECT_EQ(machine->periods, (std::array<uint64_t, 4>{0, 30, 12, 0}));
    link.step();
    EXPECT_EQ(calls(), std::vector<int>{});

    // The client's body, run where it belongs, ignores a channel outside the four.
    client.showPeriod(9, 44);
    client.showPeriod(-1, 44);
    for (int32_t k = 0; k < 4; ++k) EXPECT_NE(client.periodMirror(k), 44u);

    testutil::ControllerLink other(true);
    auto refinery = std::make_shared<MOilRefinery>(other.hostWorld(), Machine::Position{0, 0, 0});
    other.connect<QuartzClockController>("main:QuartzClockController", refinery).setPeriod(0, 5);
    other.pump();
    other.takeHostSent();
    refinery->getComponent<ElectricComponent>().addEnergy(9);
    other.step();
    EXPECT_EQ(other.takeHostCallCount(), 0);
}

} // namespace quartz_clock_controller_test
