// The substation's panel opened by a right click on a built substation: the
// first step pushes the energy and every condition, a condition set as the
// widgets do reaches the substation, hostile values and a removed substation
// change nothing, and energy items light the slots.
#include <gtest/gtest.h>

#include <cstdint>

#include "gui/Color.h"
#include "machines/MSubstation.h"
#include "machines/components/ElectricComponent.h"
#include "panels/SubstationController.h"
#include "support/MachinePanelWorld.h"
#include "support/SlotHighlightTable.h"

namespace substation_controller_test {

using Channel = DataLink::Channel;
using Operator = MSubstation::Operator;

// Each test starts with a built substation and its panel already open, but with no step run since,
// so nothing has been pushed yet. The panel is a plain pointer that the fixture does not own, and
// the world is declared first so that it is destroyed after the pointer to the substation.
class SubstationControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        substation = w.placeStructure<MSubstation>(at, "main:substation");
        ASSERT_NE(substation, nullptr);
        panel = w.rightClick<SubstationController>(at);
        ASSERT_NE(panel, nullptr);
    }

    testutil::MachinePanelWorld w;
    const Machine::Position at{0, 0, 4};
    std::shared_ptr<MSubstation> substation;
    SubstationController* panel = nullptr;
};

TEST_F(SubstationControllerTest, TheFirstStepPushesEnergyAndConditionsAndAConditionReachesTheSubstation) {
    // The three operations of the panel are pinned to the indices 11 to 13, so a changed order of
    // declaration shows up here.
    EXPECT_EQ(panel->showState.getIndex(), 11);
    EXPECT_EQ(panel->setCondition.getIndex(), 12);
    EXPECT_EQ(panel->showStats.getIndex(), 13);
    // Energy and condition are set after the panel was opened and before its first step, so both
    // have to arrive through that step's push.
    substation->setCondition(Channel::Channel1, Operator::Below, 500);
    substation->getComponent<ElectricComponent>().addEnergy(1200);
    w.stepPanel();
    EXPECT_EQ(panel->getStoredEnergy(), 1200);
    // Only one condition was set, yet the panel lists all four channels. A channel without a
    // condition appears with the operator None, as Channel2 does below.
    ASSERT_EQ(panel->getConditions().size(), 4u);
    EXPECT_EQ(panel->conditionOf(Channel::Channel1).op, Operator::Below);
    EXPECT_EQ(panel->conditionOf(Channel::Channel1).value, 500);
    EXPECT_EQ(panel->conditionOf(Channel::Channel2).op, Operator::None);

    // The selector writes the entry, then sends the channel with the entry.
    MSubstation::Condition& entry = panel->conditionOf(Channel::Channel2);
    // The entry is a reference into the panel's own list, so these two writes change only what the
    // panel shows. The substation learns of them through the setCondition call.
    entry.op = Operator::Above;
    entry.value = 900;
    panel->setCondition(Channel::Channel2, entry.op, entry.value);
    // at() throws when the channel has no entry, so a condition that never arrived fails the test
    // here.
    const MSubstation::Condition& set = substation->getChannelConditions().at(Channel::Channel2);
    EXPECT_EQ(set.op, Operator::Above);
    EXPECT_EQ(set.value, 900);
    // No step runs between the command and this check, so the substation must work out its active
    // channels as soon as it takes the condition.
    EXPECT_TRUE(substation->getActiveChannels().contains(Channel::Channel2)) << "1200 is above 900";
}

TEST_F(SubstationControllerTest, HostileConditionsChangeNothing) {
    // This condition is the state that must survive. The rows aimed at channel 0 would overwrite
    // it if they were taken, and the rows with a wrong channel would add a second entry.
    substation->setCondition(Channel::Channel0, Operator::Below, 10);
    // Channel and operator are raw bytes so that the rows can hold numbers outside the enums. Each
    // row breaks one rule and keeps the other values valid, so a failure names the check that let
    // it through.
    const struct {
        const char* name;
        uint8_t channel;
        uint8_t op;
        int32_t threshold;
    } cases[] = {
        {"channel 4", 4, 1, 10},
        {"channel 255", 255, 1, 10},
        {"operator 3", 0, 3, 10},
        {"operator 255", 0, 255, 10},
        {"a negative threshold", 0, 2, -1},
        {"the lowest threshold", 0, 2, INT32_MIN},
        {"a threshold over the capacity", 0, 2, MSubstation::capacity + 1},
    };
    for (const auto& c : cases) {
        // The counter is read anew for each row. If it stays the same, the refused command did not
        // even trigger an update of the channels.
        const int32_t counter = substation->getChannelUpdateCounter();
        panel->setCondition(static_cast<Channel>(c.channel), static_cast<Operator>(c.op), c.threshold);
        EXPECT_EQ(substation->getChannelUpdateCounter(), counter) << c.name;
        // The size is asserted because the lines below look up channel 0 with at().
        ASSERT_EQ(substation->getChannelConditions().size(), 1u) << c.name;
        EXPECT_EQ(substation->getChannelConditions().at(Channel::Channel0).op, Operator::Below) << c.name;
        EXPECT_EQ(substation->getChannelConditions().at(Channel::Channel0).value, 10) << c.name;
    }
    // The highest channel with a threshold of exactly the capacity is accepted, one unit below the
    // last refused row. It adds a second entry beside channel 0.
    panel->setCondition(Channel::Channel3, Operator::Above, MSubstation::capacity);
    EXPECT_EQ(substation->getChannelConditions().size(), 2u) << "the limits themselves are taken";
}

TEST_F(SubstationControllerTest, AfterTheSubstationIsRemovedACommandReachesNothing) {
    // The test still holds the substation, so a command or a push that got past the removal would
    // be visible in its conditions or in the panel's energy.
    substation->onRemoving();
    panel->setCondition(Channel::Channel0, Operator::Above, 5);
    EXPECT_TRUE(substation->getChannelConditions().empty());
    substation->getComponent<ElectricComponent>().addEnergy(50);
    panel->update();
    EXPECT_EQ(panel->getStoredEnergy(), 0);
}

TEST_F(SubstationControllerTest, EnergyItemsLightTheSupplyAndDrainByTheCursor) {
    const ItemStack battery = testutil::batteryWith(10);
    const ItemStack coal("main:coal", 3);
    const glm::vec4 none(0.0f);
    // Supply and drain light up for the stack on the cursor, not for their own content. The
    // inventory does the reverse: coal lying there stays dark although a battery is on the cursor.
    testutil::expectSlotHighlights(*panel, *w.player, {
        {"a battery over the supply", "machine.supply", battery, {}, Color::inputHighlight},
        {"a battery over the drain", "machine.drain", battery, {}, Color::inputHighlight},
        {"nothing over a filled drain", "machine.drain", {}, battery, none},
        {"coal over the supply", "machine.supply", coal, {}, none},
        {"a battery in the inventory", "player.inventory", {}, battery, Color::inputHighlight},
        {"coal in the inventory", "player.inventory", battery, coal, none},
    });
}

} // namespace substation_controller_test
