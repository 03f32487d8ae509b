// The logic box's panel opened by a right click on the block in a
// single-player world: four rows of operator and inputs bound to the
// pushed operations, an operator picked as the selector does reaching the
// box, and the inputs the operator reads shown as channel selectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "gui/ControllerViews.h"
#include "gui/widgets/DataChannelSelector.h"
#include "gui/widgets/EnumSelector.h"
#include "gui/widgets/IconLabel.h"
#include "machines/MLogicBox.h"
#include "panels/LogicBoxController.h"
#include "render/Material.h"
#include "support/MachinePanelWorld.h"
#include "support/client/CounterFont.h"
#include "support/client/GuiTest.h"
#include "support/client/WidgetTree.h"

namespace logic_box_panel_test {

using testutil::widgetsOf;
using Op = MLogicBox::Operator;
using C = DataLink::Channel;

class LogicBoxPanelTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        testutil::loadCounterFont();
        ControllerViews::registerAll();
    }
};

TEST_F(LogicBoxPanelTest, ARightClickOpensFourRowsAndAnOperatorPickedReachesTheBox) {
    testutil::MachinePanelWorld w;
    w.world->put({0, 0, 0}, "main:logicBox");
    auto box = w.world->machineAt<MLogicBox>({0, 0, 0});
    ASSERT_TRUE(box);
    box->operations[2] = {C::Channel1, Op::Not, C::Channel3};
    box->updateLookupTable();

    auto* panel = w.rightClick<LogicBoxController>({0, 0, 0});
    ASSERT_NE(panel, nullptr);
    w.stepPanel();
    std::unique_ptr<Widget> root(ControllerViews::build(*panel));
    drawRoot(*root, {480, 300});

    auto operators = widgetsOf<EnumSelector<Op>>(*root);
    ASSERT_EQ(operators.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(&operators[k]->getValue(), &panel->boxOperations[k].op) << k;
        EXPECT_EQ(operators[k]->getOptions().size(), 7u);
    }
    EXPECT_EQ(operators[2]->getValue(), Op::Not) << "pushed from the box";
    std::vector<Material*> icons;
    const std::vector<Material*> channels{&Material::redChannel, &Material::greenChannel, &Material::blueChannel,
                                          &Material::magentaChannel};
    for (IconLabel* icon : widgetsOf<IconLabel>(*root))
        if (std::find(channels.begin(), channels.end(), &icon->getIcon()) != channels.end())
            icons.push_back(&icon->getIcon());
    EXPECT_EQ(icons, channels) << "rows 0 to 3";
    EXPECT_EQ(widgetsOf<DataChannelSelector>(*root).size(), 1u) << "NOT reads its right input only";

    // Row 0 to AND, as the selector writes the value and calls back.
    panel->boxOperations[0].op = Op::And;
    panel->setOperator(0, Op::And);
    EXPECT_EQ(box->operations[0].op, Op::And);
    DataLink::Channels two;
    two += C::Channel2;
    EXPECT_EQ(box->computeCombinedOutput(DataLink::Channels{}), two)
        << "the table was rebuilt: NOT of an unlit channel lights output 2";
    EXPECT_EQ(widgetsOf<DataChannelSelector>(*root).size(), 3u) << "AND reads both inputs";
}

} // namespace logic_box_panel_test
