// The item processors' panels opened by a right click on a built macerator
// and electric furnace: the recharge, input, output and four upgrade slots,
// the progress and battery gauges on the pushed values, the two trigger
// entries, and a trigger channel picked as the entry does reaching the
// machine.
#include <gtest/gtest.h>

#include <map>

#include "gui/widgets/BatteryView.h"
#include "gui/widgets/DataOutputTable.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/ProgressIndicator.h"
#include "machines/MElectricFurnace.h"
#include "machines/MMacerator.h"
#include "machines/components/ElectricComponent.h"
#include "panels/ItemProcessorController.h"
#include "render/Font.h"
#include "support/client/MachinePanelTest.h"

namespace item_processor_panel_test {

using testutil::widgetsOf;

template <typename M>
class ItemProcessorPanelTest : public testutil::MachinePanelTest {};

using Machines = ::testing::Types<MMacerator, MElectricFurnace>;
TYPED_TEST_SUITE(ItemProcessorPanelTest, Machines);

TYPED_TEST(ItemProcessorPanelTest, ARightClickShowsSlotsGaugesAndTriggersAndATriggerReachesTheMachine) {
    using M = TypeParam;
    const Machine::Position at(0, 0, 4);
    auto machine = this->template placeStructure<M>(at, M::machineBlockName);
    ASSERT_NE(machine, nullptr);
    machine->template getComponent<ElectricComponent>().addEnergy(3000);

    auto* panel = this->template use<ItemProcessorController<M>>(at);
    ASSERT_NE(panel, nullptr);
    this->selectTab(formatString("/item-proc/$+/tab-list", M::displayName), 0);
    this->show();
    EXPECT_TRUE(this->recorder.findText(Font::generic, M::displayName));
    std::map<std::string, int> slots;
    for (ItemSlot* slot : widgetsOf<ItemSlot>(*this->view)) ++slots[slot->getGroup()];
    EXPECT_EQ(slots["machine.recharge"], 1);
    EXPECT_EQ(slots["machine.input"], 1);
    EXPECT_EQ(slots["machine.output"], 1);
    EXPECT_EQ(slots["machine.upgrades"], 4);
    std::vector<BatteryView*> batteries = widgetsOf<BatteryView>(*this->view);
    ASSERT_EQ(batteries.size(), 1u);
    EXPECT_EQ(&batteries[0]->getCharge(), &panel->storedEnergy);
    EXPECT_EQ(batteries[0]->getCharge(), machine->getStoredEnergy());
    EXPECT_GT(batteries[0]->getCharge(), 0);
    std::vector<ProgressIndicator<int>*> progress = widgetsOf<ProgressIndicator<int>>(*this->view);
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(&progress[0]->getValue(), &panel->progress);

    this->selectTab(formatString("/item-proc/$+/tab-list", M::displayName), 2);
    this->show();
    EXPECT_EQ(widgetsOf<DataOutputTable::Entry>(*this->view).size(), 2u);

    // The picker writes the mirror, then the entry sends it.
    panel->triggerChannels[0] = DataLink::Channel::Channel2;
    panel->setTriggerChannel(MItemProcessor::Trigger::InputEmpty, panel->triggerChannels[0]);
    EXPECT_EQ(machine->getTriggerOutputChannel(MItemProcessor::Trigger::InputEmpty), DataLink::Channel::Channel2);
    EXPECT_TRUE(machine->isTriggerActive(MItemProcessor::Trigger::InputEmpty));
}

} // namespace item_processor_panel_test
