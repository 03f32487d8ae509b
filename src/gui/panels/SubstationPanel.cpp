/*
 * Builds the substation's four tabs: stored energy, data outputs, statistics and configuration.
 * The battery and statistics pages only display the controller's values, apart from the item
 * slots. The data outputs page also edits: each row works directly on the controller's condition
 * entry for one channel and sends the whole condition back through setCondition() after a change.
 * The small helpers in the namespace give the statistics rows a common look.
 */
#include "gui/panels/SubstationPanel.h"

#include <algorithm>
#include <cstdint>

#include "core/Format.h"
#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/TabList.h"
#include "gui/panels/MachinePanelParts.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/DownArrow.h"
#include "gui/widgets/EnumSelector.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/ListView.h"
#include "gui/widgets/Slider.h"
#include "panels/SubstationController.h"
#include "render/Material.h"

namespace substation_panel {

constexpr glm::vec4 white(1, 1, 1, 1);

// A transparent panel of size zero, used where a layout needs a widget but nothing should show.
Widget* gap() {
    return new Panel(glm::ivec2(0, 0), glm::vec4(0.0f));
}

Widget* powerLabel(int32_t value, glm::vec4 color) {
    return new Label(formatString("$+ J/t", value), color);
}

// The proportion marker is followed by an empty gap, not by the label or the value, so neither of
// those is the stretched part of the row.
Widget* statRow(const char* text, Widget* value) {
    return new Row(new Center(new Label(text, white)), Layout::WithProportion<1>{}, gap(), new Center(value));
}

} // namespace substation_panel

Widget* SubstationPanel::getRightPanel(SubstationController& controller) {
    Material& icon = MachinePanelParts::blockIcon("main:substation");
    auto* tabs = new TabList(
        "/substation/tab-list", new Page(Material::battery, "Battery level", makeBatteryLevelPage(controller)),
        new Page(Material::dataOutputs, "Data outputs", makeDataOutputsPage(controller)),
        new Page(Material::statsIcon, "Stats", makeStatsPage(controller)),
        MachinePanelParts::configPage(controller.getPlayer(), "main:substation", "/substation/config", icon, controller));
    return new Column(new Center(new IconText(icon, "Substation", substation_panel::white)),
                      Layout::WithProportion<1>{}, tabs);
}

// Energy flows downwards here, from the supply slot through the store to the drain slot. The gauge
// uses 20000 J per pixel, so its height is the capacity divided by 20000, and a charge of 50000
// fills 2 rows.
Widget* SubstationPanel::makeBatteryLevelPage(SubstationController& controller) {
    return new Center(new Column(
        new Center(MachinePanelParts::machineSlot(controller, "machine.supply", 0, Color::inputHighlight, "Supply")),
        new Center(new DownArrow()),
        new Center(new BatteryView(controller.getStoredEnergy(), MSubstation::capacity, 20000, 48)),
        new Center(new DownArrow()),
        new Center(MachinePanelParts::machineSlot(controller, "machine.drain", 0, Color::inputHighlight, "Drain"))));
}

// Fixes which colour stands for which channel: red for Channel0, green for Channel1, blue for
// Channel2 and magenta for Channel3.
Widget* SubstationPanel::makeDataOutputsPage(SubstationController& controller) {
    using Channel = DataLink::Channel;
    return new ListView(makeConditionRow(controller, Channel::Channel0, Material::redChannel),
                        makeConditionRow(controller, Channel::Channel1, Material::greenChannel),
                        makeConditionRow(controller, Channel::Channel2, Material::blueChannel),
                        makeConditionRow(controller, Channel::Channel3, Material::magentaChannel));
}

Widget* SubstationPanel::makeConditionRow(SubstationController& controller, DataLink::Channel channel,
                                          Material& icon) {
    using namespace substation_panel;
    using Operator = MSubstation::Operator;
    // A copied pointer, since the callbacks below run after this function returns.
    SubstationController* c = &controller;
    // The entry stays where it is: pushes update the mirror in place.
    MSubstation::Condition* condition = &controller.conditionOf(channel);
    // Shared by the selector and the slider. Operator and value are sent together, so changing one
    // also sends the current state of the other.
    auto send = [c, channel, condition] { c->setCondition(channel, condition->op, condition->value); };
    // Built from the operator because the operator decides whether a threshold is needed. The
    // lambda captures the condition pointer and a copy of send, so it can make a fresh selector
    // and slider on each call, both bound to the same entry.
    auto* editor = new Builder<Operator>(condition->op, [condition, send](Operator op) -> Widget* {
        auto* selector = new EnumSelector<Operator>(
            condition->op,
            {{Operator::None, "(Never)"}, {Operator::Below, "Energy below..."}, {Operator::Above, "Energy above..."}},
            send);
        // With None there is nothing to compare against, so an empty gap replaces the slider. The
        // stored value is not cleared and still goes out with the operator.
        Widget* threshold = op == Operator::None
                                ? gap()
                                : new Slider<int32_t>(condition->value, 0, SubstationController::maxThreshold,
                                                      "$+ J", send);
        return new Row(new Center(selector), new Center(threshold));
    });
    // The row reads as a sentence, for example the red icon, " when ", "Energy below..." and then
    // a slider at "5000 J".
    return new Row(new Center(new IconLabel(icon)), new Center(new Label(" when ", white)), new Center(editor));
}

Widget* SubstationPanel::makeStatsPage(SubstationController& controller) {
    using namespace substation_panel;
    // The Builders and the lambda for the net power keep using this address after the function
    // returns, so the controller must keep its stats object in place.
    const MSubstation::Stats* stats = &controller.getStats();
    auto* in = new Builder<int32_t>(stats->powerIn, [](int32_t value) { return powerLabel(value, white); });
    auto* out = new Builder<int32_t>(stats->powerOut, [](int32_t value) { return powerLabel(value, white); });
    // The net power has no field of its own; the first function computes it from the two others
    // and the second one turns it into a label. A net of exactly 0 takes the positive colour.
    auto* net = new Builder<int32_t>(
        [stats] {
            // Subtracting in 64 bits avoids a signed overflow, and the clamp makes the later cast
            // lossless. An input of 100 and an output of 250 give -150, while a difference of
            // 4000000000 is cut to 2147483647.
            const int64_t netPower = int64_t(stats->powerIn) - stats->powerOut;
            return static_cast<int32_t>(std::clamp<int64_t>(netPower, INT32_MIN, INT32_MAX));
        },
        [](int32_t value) { return powerLabel(value, value < 0 ? Color::negativeStat : Color::positiveStat); });
    // Shows in, out and net in the order of the calculation.
    return new ListView(statRow("Power in:", in), statRow("Power out:", out), statRow("Net power:", net));
}
