// The substation's panel opened by a right click on a built substation: its
// supply and drain slots around the battery gauge on the pushed energy, the
// four channel conditions, and a condition picked as the selector does
// reaching the substation.
#include <gtest/gtest.h>

#include <map>

#include "gui/widgets/BatteryView.h"
#include "gui/widgets/EnumSelector.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/Slider.h"
#include "machines/MSubstation.h"
#include "machines/components/ElectricComponent.h"
#include "panels/SubstationController.h"
#include "render/Font.h"
#include "support/client/MachinePanelTest.h"

namespace substation_panel_test {

using testutil::widgetsOf;
using Channel = DataLink::Channel;
using Operator = MSubstation::Operator;

// Builds the substation as a structure, gives it energy and one condition, and checks both tabs of
// its panel against the controller. The first tab is read for slots and the gauge, the second for
// the condition selectors and their sliders. A second condition is then sent through the
// controller and looked up on the machine itself, after which the panel must show one slider more.
class SubstationPanelTest : public testutil::MachinePanelTest {};

TEST_F(SubstationPanelTest, ARightClickShowsSlotsGaugeAndConditionsAndAConditionReachesTheSubstation) {
    const Position at(0, 0, 4);
    auto substation = placeStructure<MSubstation>(at, "main:substation");
    ASSERT_NE(substation, nullptr);
    substation->getComponent<ElectricComponent>().addEnergy(40000);
    substation->setCondition(Channel::Channel1, Operator::Below, 300);

    auto* panel = use<SubstationController>(at);
    ASSERT_NE(panel, nullptr);
    selectTab("/substation/tab-list", 0);
    show();
    std::map<std::string, int> slots;
    // Counts slots by group. Indexing the map with a group that has no slot yields 0, so a missing
    // slot fails the comparison instead of throwing.
    for (ItemSlot* slot : widgetsOf<ItemSlot>(*view)) ++slots[slot->getGroup()];
    EXPECT_EQ(slots["machine.supply"], 1);
    EXPECT_EQ(slots["machine.drain"], 1);
    std::vector<BatteryView*> batteries = widgetsOf<BatteryView>(*view);
    ASSERT_EQ(batteries.size(), 1u);
    EXPECT_EQ(&batteries[0]->getCharge(), &panel->getStoredEnergy());
    EXPECT_EQ(batteries[0]->getCharge(), 40000);

    selectTab("/substation/tab-list", 1);
    show();
    std::vector<EnumSelector<Operator>*> selectors = widgetsOf<EnumSelector<Operator>>(*view);
    ASSERT_EQ(selectors.size(), 4u);
    // Selectors must stand in the order of the channel values, each pointing at the op field of
    // the controller's entry and not at a copy.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(selectors[k]->getTarget(), &panel->conditionOf(static_cast<Channel>(k)).op) << k;
    EXPECT_EQ(*selectors[1]->getTarget(), Operator::Below);
    EXPECT_EQ(widgetsOf<Slider<int32_t>>(*view).size(), 1u) << "only the channel with an operator has a slider";

    // The selector writes the entry and sends it.
    MSubstation::Condition& entry = panel->conditionOf(Channel::Channel3);
    entry.op = Operator::Above;
    panel->setCondition(Channel::Channel3, entry.op, entry.value);
    EXPECT_EQ(substation->getChannelConditions().at(Channel::Channel3).op, Operator::Above);
    // With 40000 stored, the Above condition must make the channel active at once; no world step
    // runs in between.
    EXPECT_TRUE(substation->getActiveChannels().contains(Channel::Channel3));
    show();
    show();
    // Channel1 keeps its slider and Channel3 gains one, so the count goes from 1 to 2.
    EXPECT_EQ(widgetsOf<Slider<int32_t>>(*view).size(), 2u) << "the slider comes with the operator";
    EXPECT_TRUE(recorder.findText(Font::generic, "Substation"));
}

} // namespace substation_panel_test
