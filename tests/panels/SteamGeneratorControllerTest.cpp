// The steam generator's panel: opened by using the block, its five values
// pushed together whenever one changes, nothing pushed once the generator is
// removed or when it is another machine, and the slots lit by what the
// cursor or the slot holds.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "gui/Color.h"
#include "machines/MOilRefinery.h"
#include "machines/MSteamGenerator.h"
#include "panels/SteamGeneratorController.h"
#include "support/ControllerLink.h"
#include "support/MachineKindFixture.h"
#include "support/SlotHighlightTable.h"

namespace steam_generator_controller_test {

// Each test gets a placed generator whose panel is still closed, and opens the panel itself with
// rightClick, so it can change the generator before or after the opening. The generator is held by
// shared_ptr, so the object stays alive for the test even after onRemoving.
class SteamGeneratorControllerTest : public testutil::MachineKindTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, since the placing below uses it, and the controllers
        // are registered before a test's right click asks for the panel.
        MachineKindTest::SetUp();
        controllerRegistry.registerAllControllers();
        generator = place<MSteamGenerator>(at, "main:steamGenerator", Side::East.asNumber());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use
        // `generator` without checking it again.
        ASSERT_NE(generator, nullptr);
    }

    const Position at{2, 2, 0};
    std::shared_ptr<MSteamGenerator> generator;
};

TEST_F(SteamGeneratorControllerTest, UsingTheBlockOpensItsPanelWhichFollowsTheBurningGenerator) {
    // The water goes in before the panel opens, so the level of 0 read below shows that opening
    // alone copies no state, not that the tank was empty.
    generator->getComponent<FluidComponent>().addFluid("main:water", 5000);
    SteamGeneratorController* panel = rightClick<SteamGeneratorController>(at);
    ASSERT_NE(panel, nullptr);
    // These two lines pin the numbering of the operations: twelve in all, with showState at index
    // 11. An operation added or moved in the panel shows up here.
    EXPECT_EQ(panel->showState.getIndex(), 11);
    EXPECT_EQ(panel->getOperationCount(), 12u);
    // The name of the water fluid can be read before the first push, while the level still reads
    // 0.
    EXPECT_EQ(panel->getWaterFluid(), "main:water");
    EXPECT_EQ(panel->getWaterLevel(), 0) << "onConnect pushes nothing";
    // Updating the channel makes the panel compare and push. Until then it shows its old values,
    // whatever the generator holds.
    player->getControllerChannel(0)->update();
    EXPECT_EQ(panel->getWaterLevel(), 5000);
    EXPECT_EQ(panel->getTemperature(), 0u);

    // Burning needs both the water from above and this coal. The world steps change only the
    // generator, so a second channel update has to follow before the panel is read.
    store(*generator, "fuel").setStackInSlot(0, ItemStack("main:coal", 2));
    world->steps(3);
    player->getControllerChannel(0)->update();
    EXPECT_EQ(panel->getTemperature(), generator->getTemperature());
    // The batch must be above 0, otherwise the comparisons with the generator could all hold with
    // zeros on both sides and prove nothing about burning.
    EXPECT_GT(panel->getFuelBatch(), 0u);
    EXPECT_EQ(panel->getFuelLeft(), generator->getFuelCurrent());
    EXPECT_EQ(panel->getFuelBatch(), generator->getFuelBatch());
}

TEST_F(SteamGeneratorControllerTest, AfterTheGeneratorIsRemovedNothingIsPushed) {
    SteamGeneratorController* panel = rightClick<SteamGeneratorController>(at);
    ASSERT_NE(panel, nullptr);
    // Only the removal hook is called. The test's own pointer keeps the generator usable, so the
    // energy added next is a real change that a panel still watching would push.
    generator->onRemoving();
    generator->getComponent<ElectricComponent>().addEnergy(50);
    panel->update();
    // The 50 units never arrive: the panel keeps the 0 it started with and asks to be closed.
    EXPECT_EQ(panel->getStoredEnergy(), 0);
    EXPECT_TRUE(panel->isCloseRequested());
}

TEST_F(SteamGeneratorControllerTest, SlotHighlightsFollowTheCursorAndTheStack) {
    SteamGeneratorController* panel = rightClick<SteamGeneratorController>(at);
    ASSERT_NE(panel, nullptr);
    const ItemStack water = testutil::capsuleWith("main:water", 500);
    const ItemStack oil = testutil::capsuleWith("main:oil", 500);
    const ItemStack empty = testutil::capsuleWith("", 0);
    const ItemStack battery = testutil::batteryWith(10);
    const ItemStack coal("main:coal", 3);
    // A fully transparent colour stands for a slot that is not lit.
    const glm::vec4 none(0.0f);
    // Each row gives a label, the slot list, the stack on the cursor, the stack in the slot and
    // the expected colour. The machine's slots answer to the cursor alone, so a filled fuel slot
    // under an empty cursor stays dark. The inventory's slots answer to their own stack, so an
    // empty one stays dark even with coal on the cursor.
    testutil::expectSlotHighlights(*panel, *player, {
        {"coal over the fuel slot", "machine.fuel", coal, {}, Color::fuelHighlight},
        {"water over the fuel slot", "machine.fuel", water, {}, none},
        {"water over the water slot", "machine.water", water, {}, Color::inputHighlight},
        {"oil over the water slot", "machine.water", oil, {}, none},
        {"an empty capsule over the water slot", "machine.water", empty, {}, none},
        {"a battery over the drain", "machine.drain", battery, {}, Color::rechargeHighlight},
        {"coal over the drain", "machine.drain", coal, {}, none},
        {"nothing over a filled fuel slot", "machine.fuel", {}, coal, none},
        {"nothing over a filled drain", "machine.drain", {}, battery, none},
        {"coal in the inventory", "player.inventory", {}, coal, Color::fuelHighlight},
        {"a battery in the inventory", "player.inventory", {}, battery, Color::rechargeHighlight},
        {"water in the inventory", "player.inventory", {}, water, Color::inputHighlight},
        {"oil in the inventory", "player.inventory", {}, oil, none},
        {"an empty inventory slot", "player.inventory", coal, {}, none},
    });
}

// Over a server: a cold generator pushes nothing; a change of the energy
// alone pushes all five values in one call. A panel on another machine
// pushes nothing.
TEST(SteamGeneratorControllerLinkTest, OneChangedValueSendsOnePushOfAllFive) {
    testutil::ControllerLink link(true);
    auto machine = std::make_shared<MSteamGenerator>(link.hostWorld(), Machine::Position{0, 0, 0});
    auto& client = link.connect<SteamGeneratorController>("main:SteamGeneratorController", machine);
    // Taking the calls also removes them, so each count covers only the time since the previous
    // one.
    auto pushes = [&] { return int(link.takeHostCalls(client.showState.getIndex()).size()); };
    link.step();
    EXPECT_EQ(pushes(), 0);
    // Energy is the only value that changes. The single push still carries the water level, which
    // arrives as 0.
    machine->getComponent<ElectricComponent>().addEnergy(9);
    link.step();
    EXPECT_EQ(pushes(), 1);
    EXPECT_EQ(client.getStoredEnergy(), 9);
    EXPECT_EQ(client.getWaterLevel(), 0);
    // Nothing changed since the last push, so this step must send nothing. A panel that pushed on
    // every step would fail here.
    link.step();
    EXPECT_EQ(pushes(), 0);

    testutil::ControllerLink other(true);
    auto refinery = std::make_shared<MOilRefinery>(other.hostWorld(), Machine::Position{0, 0, 0});
    other.connect<SteamGeneratorController>("main:SteamGeneratorController", refinery);
    // This drops whatever connecting sent, so that the count at the end covers only the step after
    // the energy change.
    other.takeHostSent();
    // The refinery has an energy store too and it does change, so a count of 0 comes from the
    // machine being of another kind, not from a lack of change.
    refinery->getComponent<ElectricComponent>().addEnergy(9);
    other.step();
    EXPECT_EQ(other.takeHostCallCount(), 0);
}

} // namespace steam_generator_controller_test
