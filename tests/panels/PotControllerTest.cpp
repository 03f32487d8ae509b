// The pots' panel: one class opened by using a stone or an iron pot, the
// pot's kind learnt from the first push, pushes only on a change, and the
// slots that light up for fuel and smeltable stacks.
#include <gtest/gtest.h>

#include <memory>

#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "gui/Color.h"
#include "machines/MPot.h"
#include "panels/PotController.h"
#include "support/ControllerLink.h"
#include "support/MachineKindFixture.h"
#include "support/SlotHighlightTable.h"

namespace pot_controller_test {

class PotControllerTest : public testutil::MachineKindTest {
protected:
    void SetUp() override {
        MachineKindTest::SetUp();
        controllerRegistry.registerAllControllers();
    }
};

TEST_F(PotControllerTest, BothPotsOpenThePanelWhichLearnsTheirKindFromThePush) {
    for (bool iron : {false, true}) {
        SCOPED_TRACE(iron ? "iron" : "stone");
        const Position at(iron ? 4 : 0, 0, 0);
        auto pot = place<MPot>(at, iron ? "main:ironPot" : "main:stonePot");
        ASSERT_NE(pot, nullptr);
        PotController* panel = rightClick<PotController>(at);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->showState.getIndex(), 11);
        EXPECT_FALSE(panel->isIron()) << "a stone pot until the first push";
        EXPECT_EQ(panel->getCompletedProgress(), 1800u);
        store(*pot, "fuel").setStackInSlot(0, ItemStack("main:stick", 2));
        pot->update();
        player->getControllerChannel(0)->update();
        EXPECT_EQ(panel->isIron(), iron);
        EXPECT_EQ(panel->getCompletedProgress(), iron ? 900u : 1800u);
        EXPECT_EQ(panel->getTemperature(), pot->temperature);
        EXPECT_GT(panel->getTemperature(), 0u);
        EXPECT_EQ(panel->getFuelLeft(), pot->fuelLeft);
        EXPECT_EQ(panel->getFuelTotal(), 30u);
        player->getControllerChannel(0)->detach();
    }
}

TEST_F(PotControllerTest, SlotHighlightsForFuelAndSmeltableStacks) {
    const Position at(0, 0, 0);
    place<MPot>(at, "main:stonePot");
    PotController* panel = rightClick<PotController>(at);
    ASSERT_NE(panel, nullptr);
    const ItemStack stick("main:stick", 1), ironDust("main:ironDust", 1), ingot("main:goldIngot", 1);
    const glm::vec4 none(0.0f);
    testutil::expectSlotHighlights(*panel, *player, {
        {"fuel over the fuel slot", "machine.fuel", stick, {}, Color::fuelHighlight},
        {"ore dust over the fuel slot", "machine.fuel", ironDust, {}, none},
        {"ore dust over the input", "machine.input", ironDust, {}, Color::inputHighlight},
        {"fuel over the input", "machine.input", stick, {}, none},
        {"ore dust over the output", "machine.output", ironDust, ironDust, none},
        {"fuel in the inventory", "player.inventory", {}, stick, Color::fuelHighlight},
        {"ore dust in the inventory", "player.inventory", {}, ironDust, Color::inputHighlight},
        {"an ingot in the inventory", "player.inventory", stick, ingot, none},
    });
}

// Over a server: a cold, idle stone pot matches the client's first view and
// is not pushed; a change of only the fuel left pushes all five values, in
// their wire form.
TEST(PotControllerLinkTest, TheClientSeesThePotOnceItDiffersFromWhatItShows) {
    testutil::ControllerLink link(true);
    auto pot = std::make_shared<MPot>(link.hostWorld(), Machine::Position{0, 0, 0});
    auto& client = link.connect<PotController>("main:StonePotController", pot);
    auto pushes = [&] { return link.takeHostCalls(client.showState.getIndex()); };
    link.step();
    EXPECT_TRUE(pushes().empty());
    pot->fuelLeft = 7;
    link.step();
    std::vector<std::vector<uint8_t>> sent = pushes();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(client.getFuelLeft(), 7u);
    link.step();
    EXPECT_TRUE(pushes().empty());
    // A client's push reaches no host.
    std::vector<uint8_t> bytes{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 1};
    link.hostPanel()->dispatch(1, client.showState.getIndex(), bytes.data(), bytes.size());
    EXPECT_EQ(dynamic_cast<PotController&>(*link.hostPanel()).getTemperature(), 0u);
}

} // namespace pot_controller_test
