/*
 * Puts the reactor's title row above two tabs, one for the chamber and one for the data inputs.
 * Controls and gauges are given the controller's mirrors and stored energy, and the on/off switch
 * reports back through setSwitch. The chamber's slots are addressed by plain slot number, while
 * the drain slot is found through its group name.
 */
#include "gui/panels/NuclearReactorPanel.h"

#include <vector>

#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Deck.h"
#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/TabList.h"
#include "gui/panels/MachinePanelParts.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/DataInputTable.h"
#include "gui/widgets/DownArrow.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/Switch.h"
#include "gui/widgets/TemperatureItemSlot.h"
#include "ingame/TemperatureScaleSelector.h"
#include "machines/MNuclearReactor.h"
#include "panels/NuclearReactorController.h"
#include "render/Material.h"

namespace nuclear_reactor_panel {

const glm::vec4 none(0.0f);

} // namespace nuclear_reactor_panel

Widget* NuclearReactorPanel::build(NuclearReactorController& controller) {
    using nuclear_reactor_panel::none;
    Material& icon = MachinePanelParts::blockIcon("main:nuclearReactor");
    NuclearReactorController* c = &controller;
    // The empty panel after WithProportion<1> takes the spare width, so the temperature scale and
    // the switch sit at the right end of the title.
    auto* title = new Row(new Center(new IconText(icon, "Nuclear reactor", glm::vec4(1.0f))),
                          Layout::WithProportion<1>{}, new Panel({0, 0}, none),
                          new Center(new TemperatureScaleSelector()), new Panel({2, 0}, none),
                          new Center(new Switch(controller.switchMirror(), [c](bool on) { c->setSwitch(on); })));
    auto* inputs = new DataInputTable(controller.inputRuleMirror(), &controller.dataComponent,
                                      {{"TurnOn", "Turn on", nullptr}, {"TurnOff", "Turn off", nullptr}});
    auto* tabs = new TabList("/nuclear-reactor/tab-list", new Page(icon, "Reactor chamber", makeReactorChamber(controller)),
                             new Page(Material::dataInputs, "Data inputs", inputs));
    return new Column(title, new Panel({0, 2}, none), Layout::WithProportion<1>{},
                      new Row(new Panel({2, 0}, none), Layout::WithProportion<1>{}, tabs));
}

Widget* NuclearReactorPanel::makeReactorChamber(NuclearReactorController& controller) {
    std::vector<Widget*> columns;
    // gridSize sets the number of columns, while the literal 8 sets their length and the step
    // between them, so the two must agree. Column 2 starts at slot 16 and ends at 23, and column 7
    // ends at 63.
    for (int c = 0; c < MNuclearReactor::gridSize; ++c) {
        std::vector<Widget*> cells;
        for (int slot = 8 * c; slot < 8 * c + 8; ++slot) cells.push_back(new TemperatureItemSlot(&controller, slot));
        columns.push_back(new Column(cells));
    }
    auto* drain = MachinePanelParts::machineSlot(controller, "machine.drain", 0, Color::rechargeHighlight,
                                                 "Drain energy into battery");
    // The order from top to bottom shows the way the energy goes: out of the reactor's store, down
    // the arrow, into the battery in the drain slot.
    auto* energy = new Deck<Column, Center>(
        new BatteryView(controller.getStoredEnergy(), MNuclearReactor::energyCapacity, 350, 6), new DownArrow(), drain);
    return new Center(new Row(columns, new Panel({4, 0}, glm::vec4(0.0f)), new Center(energy)));
}
