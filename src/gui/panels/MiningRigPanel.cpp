/*
 * Assembles the mining rig's title and tabs from the state held in its controller. The counters
 * are wrapped in Builders, which make a label from the current number, while the trigger entries
 * edit the controller's triggerChannels and then report the change through setTriggerChannel. The
 * settings and help tabs come from MachinePanelParts.
 */
#include "gui/panels/MiningRigPanel.h"

#include <string>

#include "core/Format.h"
#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Column.h"
#include "gui/FormSection.h"
#include "gui/InventoryScreen.h"
#include "gui/Page.h"
#include "gui/Row.h"
#include "gui/TabList.h"
#include "gui/panels/MachinePanelParts.h"
#include "gui/widgets/DataOutputTable.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/Label.h"
#include "ingame/ItemFilterConfigPanel.h"
#include "panels/MiningRigController.h"
#include "render/Material.h"

namespace mining_rig_panel {

constexpr glm::vec4 white(1.0f, 1.0f, 1.0f, 1.0f);

// The value is handed on by reference, so pass a field that outlives the label, not a temporary.
// The pattern is kept as a bare pointer, which string literals satisfy. A count of 12 with "Depth:
// $+" reads "Depth: 12".
Widget* countLabel(const int& value, const char* pattern) {
    return new Builder<int>(value, [pattern](int count) { return new Label(formatString(pattern, count), white); });
}

// The trigger's numeric value is its index in triggerChannels, so that container needs an element
// for each trigger used here. The callback takes no channel: it reads the one the entry has left
// in that element.
Widget* triggerSetter(MiningRigController& controller, const char* label, MMiningRig::Trigger trigger) {
    MiningRigController* c = &controller;
    size_t index = static_cast<size_t>(trigger);
    return new DataOutputTable::Entry(new Label(label, white), controller.triggerChannels[index],
                                      [c, trigger, index] { c->setTriggerChannel(trigger, c->triggerChannels[index]); });
}

} // namespace mining_rig_panel

Widget* MiningRigPanel::build(MiningRigController& controller) {
    Material& icon = MachinePanelParts::blockIcon("main:miningRig");
    auto* tabs = new TabList(
        "/mining-rig/tab-list", new Page(icon, "Mining rig", makeMainTab(controller)),
        new Page(Material::filterIcon, "Filters", makeFilterTab(controller)),
        new Page(Material::dataOutputs, "Data outputs", makeDataOutputsTab(controller)),
        MachinePanelParts::configPage(controller.getPlayer(), "main:miningRig", "/mining-rig/config", icon, controller),
        MachinePanelParts::helpPage("articles/mining-rig", "/mining-rig/help"));
    return new Column(new Center(new IconText(icon, "Mining rig", mining_rig_panel::white)), Layout::WithProportion<1>{},
                      tabs);
}

Widget* MiningRigPanel::makeMainTab(MiningRigController& controller) {
    using namespace mining_rig_panel;
    std::vector<Widget*> columns;
    // The loop makes six columns of five slots: first runs through 0, 5, 10, 15, 20 and 25, so the
    // last column holds slots 25 to 29 and all 30 are shown once.
    for (int first = 0; first < 30; first += 5)
        columns.push_back(InventoryScreen::makeItemSlotColumn(controller, "machine.storage", first, 5, ""));
    // countLabel fills in one number only, so this label has its own Builder: the first $+ takes
    // the current count, the second the fixed maximum.
    auto* lasers = new Builder<int>(controller.lasers, [](int count) {
        return new Label(formatString("Lasers: $+/$+", count, MMiningRig::maxLasers), white);
    });
    return new Column(new FormSection(new Center(new Row(columns))),
                      new FormSection(new Column(lasers, countLabel(controller.steelPipes, "Pipes (steel): $+"))),
                      new FormSection(new Column(countLabel(controller.stats.depth, "Depth: $+"),
                                                 countLabel(controller.stats.blocksMined, "Total blocks mined: $+"))));
}

Widget* MiningRigPanel::makeFilterTab(MiningRigController& controller) {
    return new ItemFilterConfigPanel(controller.filterConfig, "Keep all mined items", "Keep only these items:",
                                     "Keep all items except:");
}

Widget* MiningRigPanel::makeDataOutputsTab(MiningRigController& controller) {
    using namespace mining_rig_panel;
    return new DataOutputTable(triggerSetter(controller, "Out of steel:", MMiningRig::Trigger::OutOfSteel),
                               triggerSetter(controller, "Out of space:", MMiningRig::Trigger::OutOfSpace),
                               triggerSetter(controller, "Out of power:", MMiningRig::Trigger::OutOfPower));
}
