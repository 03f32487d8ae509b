/*
 * Builds the widget tree for the accumulator from its controller and returns the root, which owns
 * the rest. The gauge takes the controller's energy and the fixed capacity, and the two slots are
 * bound through the controller by name.
 */
#include "gui/panels/AccumulatorPanel.h"

#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Deck.h"
#include "gui/panels/MachinePanelParts.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/DownArrow.h"
#include "machines/MAccumulator.h"
#include "panels/AccumulatorController.h"

Widget* AccumulatorPanel::build(AccumulatorController& controller) {
    // 1000 J a pixel: a gauge 100 pixels high.
    auto* gauge = new BatteryView(controller.getEnergy(), MAccumulator::capacity, 1000, 12);
    auto* title = new IconText(MachinePanelParts::blockIcon("main:accumulator"), "Accumulator", glm::vec4(1.0f));
    // Arguments run from top to bottom, so their order is what makes the arrows point from supply
    // through the gauge to drain.
    return new Column(
        new Center(title), Layout::WithProportion<1>{},
        new Center(new Deck<Column, Center>(
            MachinePanelParts::machineSlot(controller, "machine.supply", 0, Color::inputHighlight, "Supply"),
            new DownArrow(), gauge, new DownArrow(),
            MachinePanelParts::machineSlot(controller, "machine.drain", 0, Color::inputHighlight, "Drain"))));
}
