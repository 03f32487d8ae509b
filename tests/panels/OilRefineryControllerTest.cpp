// The oil refinery's panel: opened by using the block, its mirrors pushed
// when one value changes, the switch reaching the refinery only while it
// stands, a panel on another machine, and the slots that light up for what
// the cursor or the slot holds.
#include <gtest/gtest.h>

#include <memory>

#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "gui/Color.h"
#include "machines/MOilRefinery.h"
#include "panels/OilRefineryController.h"
#include "support/ControllerLink.h"
#include "support/MachineKindFixture.h"
#include "support/SlotHighlightTable.h"

namespace oil_refinery_controller_test {

class OilRefineryControllerTest : public testutil::MachineKindTest {
protected:
    void SetUp() override {
        MachineKindTest::SetUp();
        controllerRegistry.registerAllControllers();
        refinery = place<MOilRefinery>(at, "main:oilRefinery", Side::West.asNumber());
        ASSERT_NE(refinery, nullptr);
    }

    const Position at{2, 2, 0};
    std::shared_ptr<MOilRefinery> refinery;
};

TEST_F(OilRefineryControllerTest, UsingTheBlockOpensItsPanelWhichSwitchesTheRefinery) {
    refinery->getComponent<FluidComponent>().addFluid("main:oil", 300);
    refinery->getComponent<ElectricComponent>().addEnergy(70);
    OilRefineryController* panel = rightClick<OilRefineryController>(at);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->showState.getIndex(), 11);
    EXPECT_EQ(panel->setSwitch.getIndex(), 12);
    EXPECT_EQ(panel->getOilLevel(), 0) << "onConnect pushes nothing";
    player->getControllerChannel(0)->update();
    EXPECT_EQ(panel->getOilLevel(), 300);
    EXPECT_EQ(panel->getPetrolLevel(), 0);
    EXPECT_EQ(panel->getStoredEnergy(), 70);
    EXPECT_FALSE(panel->isSwitchedOn());

    // The switch widget flips its mirror, then calls the operation.
    panel->switchMirror() = true;
    panel->setSwitch(true);
    EXPECT_TRUE(refinery->isSwitchedOn());
    world->steps(1);
    EXPECT_EQ(refinery->getPetrolAmount(), 20) << "switched on, it refines";
    player->getControllerChannel(0)->update();
    EXPECT_EQ(panel->getPetrolLevel(), 20);
    EXPECT_EQ(panel->getOilLevel(), 299);
}

// Between the removal of the refinery and the panel's close, a command
// reaches nothing and nothing is pushed.
TEST_F(OilRefineryControllerTest, AfterTheRefineryIsRemovedTheSwitchReachesNothing) {
    OilRefineryController* panel = rightClick<OilRefineryController>(at);
    ASSERT_NE(panel, nullptr);
    refinery->onRemoving();
    panel->setSwitch(true);
    EXPECT_FALSE(refinery->isSwitchedOn());
    refinery->getComponent<ElectricComponent>().addEnergy(50);
    panel->update();
    EXPECT_EQ(panel->getStoredEnergy(), 0);
    EXPECT_TRUE(panel->isCloseRequested());
}

TEST_F(OilRefineryControllerTest, SlotHighlightsFollowTheCursorAndTheStack) {
    OilRefineryController* panel = rightClick<OilRefineryController>(at);
    ASSERT_NE(panel, nullptr);
    const ItemStack oil = testutil::capsuleWith("main:oil", 500);
    const ItemStack petrol = testutil::capsuleWith("main:petrol", 500);
    const ItemStack water = testutil::capsuleWith("main:water", 500);
    const ItemStack empty = testutil::capsuleWith("", 0);
    const ItemStack battery = testutil::batteryWith(10);
    const ItemStack coal("main:coal", 3);
    const glm::vec4 none(0.0f);
    testutil::expectSlotHighlights(*panel, *player, {
        {"oil over the supply", "machine.supply", oil, {}, Color::oilHighlight},
        {"oil over the drain", "machine.drain", oil, {}, none},
        {"an empty capsule over the drain", "machine.drain", empty, {}, Color::petrolHighlight},
        {"petrol over the drain", "machine.drain", petrol, {}, Color::petrolHighlight},
        {"an empty capsule over the supply", "machine.supply", empty, {}, none},
        {"water over the drain", "machine.drain", water, {}, none},
        {"a battery over the recharge slot", "machine.recharge", battery, {}, Color::rechargeHighlight},
        {"a battery over the supply", "machine.supply", battery, {}, none},
        {"nothing over a filled supply", "machine.supply", {}, oil, none},
        {"a battery in the inventory", "player.inventory", {}, battery, Color::rechargeHighlight},
        {"oil in the inventory", "player.inventory", {}, oil, Color::oilHighlight},
        {"an empty capsule in the inventory", "player.inventory", {}, empty, Color::petrolHighlight},
        {"petrol in the inventory", "player.inventory", {}, petrol, Color::petrolHighlight},
        {"water in the inventory", "player.inventory", {}, water, none},
        {"coal in the inventory", "player.inventory", oil, coal, none},
        {"an empty inventory slot", "player.inventory", battery, {}, none},
    });
}

// Over a server: nothing is pushed while the mirrors match, then all four
// values whenever one of them changes; a panel on another machine pushes
// nothing and ignores the switch.
TEST(OilRefineryControllerLinkTest, TheClientSeesTheRefineryOnceItDiffersFromWhatItShows) {
    testutil::ControllerLink link(true);
    auto machine = std::make_shared<MOilRefinery>(link.hostWorld(), Machine::Position{0, 0, 0});
    auto& client = link.connect<OilRefineryController>("main:OilRefineryController", machine);
    auto pushes = [&] { return int(link.takeHostCalls(client.showState.getIndex()).size()); };
    link.step();
    EXPECT_EQ(pushes(), 0) << "off, empty and without energy: nothing to push";
    machine->getComponent<ElectricComponent>().addEnergy(9);
    link.step();
    EXPECT_EQ(pushes(), 1);
    EXPECT_EQ(client.getStoredEnergy(), 9);
    link.step();
    EXPECT_EQ(pushes(), 0);
    client.setSwitch(true);
    link.pump();
    EXPECT_TRUE(machine->isSwitchedOn());
    link.step();
    EXPECT_TRUE(client.isSwitchedOn());
    EXPECT_EQ(client.getStoredEnergy(), 9);
}

} // namespace oil_refinery_controller_test
