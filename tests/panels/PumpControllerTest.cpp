// The pump's panel: opened by using the block, the manual step moving fluid
// (and earning its achievement only when fluid left), the commands' checks
// of every value the client sends, a pump removed while its panel is open,
// and the state pushed only when it differs from what the client shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "content/FluidRegistry.h"
#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "machines/MOilRefinery.h"
#include "machines/MPump.h"
#include "panels/PumpController.h"
#include "progression/HydraulicsMilestone.h"
#include "support/ControllerLink.h"
#include "support/MachineKindFixture.h"

namespace pump_controller_test {

class PumpControllerTest : public testutil::MachineKindTest {
protected:
    void SetUp() override {
        MachineKindTest::SetUp();
        controllerRegistry.registerAllControllers();
        // Barrel (West) → pipe → pump (meta 2: in West, out East) → pipe → barrel.
        pump = place<MPump>(at, "main:pump", 2);
        ASSERT_NE(pump, nullptr);
        world->put({1, 2, 0}, "main:fluidPipe");
        source = world->place({0, 2, 0}, "test:barrel");
        world->put({3, 2, 0}, "main:fluidPipe");
        sink = world->place({4, 2, 0}, "test:barrel");
        for (Side side : Side::all) source->getComponent<FluidComponent>().setDefaultFluidOnSide(side, "main:water");
        world->steps(1); // the pipes join the pump, which stays off
    }
    bool manuallyPumped() { return achieved(HydraulicsMilestone::ID, 6); }

    const Position at{2, 2, 0};
    std::shared_ptr<MPump> pump;
    std::shared_ptr<Machine> source, sink;
};

TEST_F(PumpControllerTest, UsingTheBlockOpensItsPanelWhosePumpButtonMovesFluidByHand) {
    PumpController* panel = rightClick<PumpController>(at);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->pumpManually.getIndex(), 11);
    EXPECT_EQ(panel->showState.getIndex(), 12);
    EXPECT_EQ(panel->setSwitch.getIndex(), 13);
    EXPECT_EQ(panel->setRate.getIndex(), 14);
    EXPECT_EQ(panel->selectFluid.getIndex(), 15);
    EXPECT_FALSE(panel->isBusy());

    panel->pumpManually();
    EXPECT_FALSE(manuallyPumped()) << "nothing to pump: no achievement";

    source->getComponent<FluidComponent>().addFluid("main:water", 700);
    panel->setRate(300);
    EXPECT_EQ(pump->pumpingRate, 300u);
    panel->pumpManually();
    EXPECT_FALSE(pump->isSwitchedOn());
    EXPECT_EQ(fluidOf(*source, "main:water"), 400);
    EXPECT_EQ(fluidOf(*sink, "main:water"), 300);
    EXPECT_EQ(energyOf(*pump), 0) << "the manual step spends nothing";
    EXPECT_TRUE(manuallyPumped());

    // The switch: the mirror stays, the next update pushes the pump's state.
    panel->setSwitch(true);
    EXPECT_TRUE(pump->isSwitchedOn());
    EXPECT_FALSE(panel->switchMirror());
    player->getControllerChannel(0)->update();
    EXPECT_TRUE(panel->switchMirror());
    EXPECT_EQ(panel->rateMirror(), 300u);
}

// Every value a client sends is checked on the host: a refused one leaves
// the pump and the panel's mirrors as they were.
TEST_F(PumpControllerTest, CommandsTakeOnlyRatesFromOneToAThousandAndRegisteredFluids) {
    PumpController* panel = rightClick<PumpController>(at);
    ASSERT_NE(panel, nullptr);
    const struct {
        uint32_t rate;
        uint32_t expected;
    } rates[] = {
        {1, 1}, {0, 1}, {1001, 1}, {std::numeric_limits<uint32_t>::max(), 1}, {1000, 1000}, {1001, 1000},
    };
    for (const auto& c : rates) {
        panel->setRate(c.rate);
        EXPECT_EQ(pump->pumpingRate, c.expected) << c.rate;
        EXPECT_EQ(panel->rateMirror(), c.expected) << c.rate;
    }
    const std::optional<std::string> water = "main:water";
    const struct {
        std::optional<std::string> fluid;
        std::optional<std::string> expected;
    } fluids[] = {
        {water, water},
        {std::string("main:nothing"), water},
        {std::string(), water},
        {std::string("main:Water"), water},
        {std::string("main:water\0x", 12), water},
        {std::nullopt, std::nullopt},
        {std::string("main:oil"), std::string("main:oil")},
    };
    for (const auto& c : fluids) {
        panel->selectFluid(c.fluid);
        EXPECT_EQ(pump->fluidToPump, c.expected) << c.fluid.value_or("(any)");
        EXPECT_EQ(panel->selectedFluidMirror(), c.expected) << c.fluid.value_or("(any)");
    }
    EXPECT_FALSE(pump->isSwitchedOn());
    EXPECT_EQ(pump->getBufferedAmount(), 0u);
}

// Between the pump's removal and the panel's close no command reaches it and
// nothing is pushed; the fluid stays where it was.
TEST_F(PumpControllerTest, AfterThePumpIsRemovedCommandsReachNothing) {
    PumpController* panel = rightClick<PumpController>(at);
    ASSERT_NE(panel, nullptr);
    source->getComponent<FluidComponent>().addFluid("main:water", 500);
    pump->onRemoving();
    panel->setSwitch(true);
    panel->setRate(5);
    panel->selectFluid(std::string("main:oil"));
    panel->pumpManually();
    EXPECT_FALSE(pump->isSwitchedOn());
    EXPECT_EQ(pump->pumpingRate, 1000u);
    EXPECT_EQ(pump->fluidToPump, std::nullopt);
    EXPECT_EQ(fluidOf(*source, "main:water"), 500);
    EXPECT_EQ(fluidOf(*sink, "main:water"), 0);
    EXPECT_FALSE(manuallyPumped());
    panel->update();
    EXPECT_EQ(panel->rateMirror(), 1000u);
    EXPECT_TRUE(panel->isCloseRequested());
}

// Over a server: a pump as built pushes nothing; a change of the buffered
// amount alone pushes all five values once; the client's commands reach the
// pump, its refused ones change nothing. A panel on another machine pushes
// nothing and its commands do nothing.
TEST(PumpControllerLinkTest, TheClientSeesThePumpOnceItDiffersFromWhatItShows) {
    struct Fluids {
        Fluids() { fluidRegistry.registerAllFluids(); }
        ~Fluids() { fluidRegistry.shutdown(); }
    } fluids;
    testutil::ControllerLink link(true);
    auto machine = std::make_shared<MPump>(link.hostWorld(), Machine::Position{0, 0, 0});
    auto& client = link.connect<PumpController>("main:PumpController", machine);
    auto pushes = [&] { return int(link.takeHostCalls(client.showState.getIndex()).size()); };
    link.step();
    EXPECT_EQ(pushes(), 0) << "a pump as built matches the panel's first values";
    client.setSwitch(true);
    link.pump();
    EXPECT_TRUE(machine->isSwitchedOn());
    link.step();
    EXPECT_EQ(pushes(), 1);
    EXPECT_TRUE(client.switchMirror());
    EXPECT_EQ(client.rateMirror(), 1000u);

    client.setRate(250);
    client.setRate(0);
    client.selectFluid(std::string("main:lava?"));
    client.selectFluid(std::string("main:oil"));
    link.pump();
    EXPECT_EQ(machine->pumpingRate, 250u);
    EXPECT_EQ(machine->fluidToPump, std::optional<std::string>("main:oil"));
    link.step();
    EXPECT_EQ(pushes(), 0) << "accepted edits are already in the host's copy";

    // Another machine behind the panel: nothing is pushed, nothing is written.
    testutil::ControllerLink other(true);
    auto refinery = std::make_shared<MOilRefinery>(other.hostWorld(), Machine::Position{0, 0, 0});
    auto& wrong = other.connect<PumpController>("main:PumpController", refinery);
    wrong.setSwitch(true);
    wrong.pumpManually();
    other.pump();
    EXPECT_FALSE(refinery->isSwitchedOn());
    other.takeHostSent();
    other.step();
    EXPECT_EQ(other.takeHostCallCount(), 0);
}

} // namespace pump_controller_test
