// The mining rig's panel on the host: a trigger past the three and a
// channel past the four are refused; a trigger channel taken lands on the
// rig and comes back in the next push, with a change of the pipes alone
// pushing the whole status.
#include <gtest/gtest.h>

#include "machines/MMiningRig.h"
#include "panels/MiningRigController.h"
#include "support/MachinePanelWorld.h"

namespace mining_rig_controller_test {

using Trigger = MMiningRig::Trigger;
using C = DataLink::Channel;

TEST(MiningRigControllerTest, RefusedTriggersChangeNothingAndATakenOneComesBack) {
    testutil::MachinePanelWorld w;
    auto rig = w.placeStructure<MMiningRig>({0, 0, 4}, "main:miningRig");
    ASSERT_TRUE(rig);
    auto* panel = w.rightClick<MiningRigController>({0, 0, 4});
    ASSERT_NE(panel, nullptr);
    w.stepPanel();
    panel->setTriggerChannel(static_cast<Trigger>(3), C::Channel1);
    panel->setTriggerChannel(Trigger::OutOfPower, static_cast<C>(4));
    EXPECT_EQ(rig->getTriggerChannels(), MiningRigController::TriggerChannels{});

    panel->setTriggerChannel(Trigger::OutOfSteel, C::Channel3);
    EXPECT_EQ(rig->getTriggerChannels()[0], C::Channel3);
    rig->setPipesLeft(7);
    w.stepPanel();
    EXPECT_EQ(panel->triggerChannels[0], C::Channel3);
    EXPECT_EQ(panel->steelPipes, 7);
    panel->setTriggerChannel(Trigger::OutOfSteel, std::nullopt);
    EXPECT_EQ(rig->getTriggerChannels()[0], std::nullopt);
}

} // namespace mining_rig_controller_test
