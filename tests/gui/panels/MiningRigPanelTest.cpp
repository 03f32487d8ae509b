// The mining rig's panel opened by a right click on the rig of a built
// structure in a single-player world: its storage slots, counts, filter and
// trigger outputs, and a trigger channel picked as the entry does reaching
// the rig.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "gui/ControllerViews.h"
#include "gui/widgets/DataOutputTable.h"
#include "gui/widgets/ItemSlot.h"
#include "ingame/ItemFilterConfigPanel.h"
#include "machines/MMiningRig.h"
#include "panels/MiningRigController.h"
#include "support/MachinePanelWorld.h"
#include "support/client/CounterFont.h"
#include "support/client/GuiTest.h"
#include "support/client/WidgetTree.h"

namespace mining_rig_panel_test {

using testutil::widgetsOf;

class MiningRigPanelTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        testutil::loadCounterFont();
        ControllerViews::registerAll();
    }
};

TEST_F(MiningRigPanelTest, ARightClickOpensStorageCountsFilterAndTriggersAndATriggerReachesTheRig) {
    testutil::MachinePanelWorld w;
    auto rig = w.placeStructure<MMiningRig>({0, 0, 4}, "main:miningRig");
    ASSERT_TRUE(rig);

    auto* panel = w.rightClick<MiningRigController>({0, 0, 4});
    ASSERT_NE(panel, nullptr);
    w.stepPanel();
    EXPECT_EQ(panel->lasers, rig->getLasers());
    EXPECT_EQ(panel->steelPipes, rig->getPipesLeft());
    std::unique_ptr<Widget> root(ControllerViews::build(*panel));
    drawRoot(*root, {480, 300});

    std::map<std::string, int> slotsByGroup;
    for (ItemSlot* slot : widgetsOf<ItemSlot>(*root)) ++slotsByGroup[slot->getGroup()];
    EXPECT_EQ(slotsByGroup["machine.storage"], 30);
    EXPECT_EQ(widgetsOf<ItemFilterConfigPanel>(*root).size(), 1u);
    EXPECT_EQ(widgetsOf<DataOutputTable::Entry>(*root).size(), 3u);
    for (const char* text : {"Mining rig", "Lasers: 1/64", "Pipes (steel): 32", "Depth: 0", "Total blocks mined: 0",
                             "Out of steel:", "Out of space:", "Out of power:"})
        EXPECT_TRUE(testutil::hasLabel(*root, text)) << text;

    // "Out of space:" to channel 2, as the entry writes the mirror and calls back.
    panel->triggerChannels[1] = DataLink::Channel::Channel2;
    panel->setTriggerChannel(MMiningRig::Trigger::OutOfSpace, panel->triggerChannels[1]);
    EXPECT_EQ(rig->getTriggerChannels()[1], DataLink::Channel::Channel2);
    EXPECT_EQ(rig->getTriggerChannels()[0], std::nullopt);
}

} // namespace mining_rig_panel_test
