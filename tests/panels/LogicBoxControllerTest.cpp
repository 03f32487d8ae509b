// The logic box's panel on the host: an operation index past the four, an
// operator past the seven and a channel past the four are refused and
// change nothing; an edit lands on the box and its table and is not pushed
// back; a change made elsewhere is.
#include <gtest/gtest.h>

#include "machines/MLogicBox.h"
#include "panels/LogicBoxController.h"
#include "support/MachinePanelWorld.h"

namespace logic_box_controller_test {

using Op = MLogicBox::Operator;
using C = DataLink::Channel;

TEST(LogicBoxControllerTest, RefusedEditsChangeNothingAndTakenOnesLandOnTheBox) {
    testutil::MachinePanelWorld w;
    w.world->put({0, 0, 0}, "main:logicBox");
    auto box = w.world->machineAt<MLogicBox>({0, 0, 0});
    auto* panel = w.rightClick<LogicBoxController>({0, 0, 0});
    ASSERT_NE(panel, nullptr);
    const struct {
        const char* name;
        std::function<void(LogicBoxController&)> call;
    } refused[] = {
        {"operation 4", [](auto& p) { p.setOperator(4, Op::And); }},
        {"operation 255", [](auto& p) { p.setLeftInput(255, C::Channel1); }},
        {"operator 7", [](auto& p) { p.setOperator(0, static_cast<Op>(7)); }},
        {"left channel 4", [](auto& p) { p.setLeftInput(1, static_cast<C>(4)); }},
        {"right channel 200", [](auto& p) { p.setRightInput(2, static_cast<C>(200)); }},
    };
    const LogicBoxController::Operations none{};
    for (const auto& c : refused) {
        c.call(*panel);
        EXPECT_TRUE(box->isChannelOpListSame(none)) << c.name;
        EXPECT_TRUE(panel->boxOperations == none) << c.name;
    }
    panel->setOperator(3, Op::True);
    EXPECT_EQ(box->operations[3].op, Op::True);
    DataLink::Channels three;
    three += C::Channel3;
    EXPECT_EQ(box->computeCombinedOutput({}), three);
    EXPECT_EQ(panel->boxOperations[3].op, Op::True);

    // A change from elsewhere (a loaded configuration) is pushed at the next update.
    box->operations[1] = {C::Channel2, Op::Or, C::Channel3};
    box->updateLookupTable();
    w.stepPanel();
    EXPECT_TRUE(panel->boxOperations == box->operations);
}

} // namespace logic_box_controller_test
