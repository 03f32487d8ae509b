/*
 * Builds four channel rows that work directly on the controller's boxOperations. Each row's
 * selectors are given the fields of one operation, and their callbacks pass the field's new value
 * to the matching setter of the controller. Which of the two inputs a row offers follows from the
 * operator chosen in that same row.
 */
#include "gui/panels/LogicBoxPanel.h"

#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Margin.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/widgets/DataChannelSelector.h"
#include "gui/widgets/EnumSelector.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/Label.h"
#include "ingame/MachineConfigPanel.h"
#include "panels/LogicBoxController.h"
#include "render/Material.h"

namespace logic_box_panel {

constexpr glm::vec4 white(1.0f, 1.0f, 1.0f, 1.0f);

Widget* unused() { return new Panel(glm::ivec2(48, 12), Color::disabled); }
Widget* gap() { return new Panel(glm::ivec2(2, 0), glm::vec4(0.0f)); }

} // namespace logic_box_panel

Widget* LogicBoxPanel::build(LogicBoxController& controller) {
    using namespace logic_box_panel;
    // The number beside each channel's icon is the index into boxOperations and the one the
    // setters receive, so icon and index have to be changed together.
    return new Column(new Center(new Label("Logic Box", white)), makeChannelRow(controller, Material::redChannel, 0),
                      makeChannelRow(controller, Material::greenChannel, 1),
                      makeChannelRow(controller, Material::blueChannel, 2),
                      makeChannelRow(controller, Material::magentaChannel, 3), Layout::WithProportion<1>{},
                      new MachineConfigPanel(&controller.getPlayer(), "main:logicBox", "/logic-box/config",
                                             Material::dataOutputs, &controller));
}

Widget* LogicBoxPanel::makeChannelRow(LogicBoxController& controller, Material& channel, uint8_t index) {
    using namespace logic_box_panel;
    using Op = MLogicBox::Operator;
    LogicBoxController* c = &controller;
    // The lambdas below keep this reference, so the operation must stay in place for as long as
    // the row exists. The index is not checked here.
    MLogicBox::Operation& operation = controller.boxOperations[index];
    // The test relies on the declaration order of Operator: And, Or and Xor must compare greater
    // than Not, and the operators without a left input must not.
    auto* left = new Builder<bool>([&operation] { return operation.op > Op::Not; }, [c, &operation, index](bool used) -> Widget* {
        if (!used) return unused();
        return new DataChannelSelector(operation.inputA, [c, &operation, index] { c->setLeftInput(index, operation.inputA); });
    });
    // One-input operators use the right side, so Copy and Not must be declared after True. With
    // Not chosen, the left test fails and this one passes: grey block, NOT, selector.
    auto* right = new Builder<bool>([&operation] { return operation.op > Op::True; }, [c, &operation, index](bool used) -> Widget* {
        if (!used) return unused();
        return new DataChannelSelector(operation.inputB, [c, &operation, index] { c->setRightInput(index, operation.inputB); });
    });
    auto* op = new EnumSelector<Op>(operation.op,
                                    {{Op::False, "Always off"},
                                     {Op::True, "Always on"},
                                     {Op::Copy, "Copy input:"},
                                     {Op::Not, "NOT"},
                                     {Op::And, "AND"},
                                     {Op::Or, "OR"},
                                     {Op::Xor, "XOR"}},
                                    [c, &operation, index] { c->setOperator(index, operation.op); });
    return new Margin<2, 2, 2, 2>(new Row(new Center(new IconLabel(channel)), new Center(new Label("=", white)),
                                          new Center(left), gap(), new Center(op), gap(), new Center(right)));
}
