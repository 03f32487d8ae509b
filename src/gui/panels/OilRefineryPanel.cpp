/*
 * Lays out the refinery as a picture of its process: crude oil enters on the left, passes the
 * distiller's icon and leaves as petrol on the right, with the energy supply in a section below.
 * The gauges take their levels from the controller, and the slots name the machine's supply, drain
 * and recharge groups. The tabs hold this page and the help article.
 */
#include "gui/panels/OilRefineryPanel.h"

#include <string>

#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/FormSection.h"
#include "gui/MachineHelpTab.h"
#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/TabList.h"
#include "gui/panels/MachinePanelParts.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/DownArrow.h"
#include "gui/widgets/FluidLevelIndicator.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/Switch.h"
#include "panels/OilRefineryController.h"
#include "render/Material.h"

namespace oil_refinery_panel {

const glm::vec4 none(0.0f);
// The gauges hold on to the names they show.
const std::string oil = "main:oil";
// Strings local to makeRefineryPage would be destroyed when it returns, while the gauges live on;
// at namespace scope the names last as long as the program.
const std::string petrol = "main:petrol";

} // namespace oil_refinery_panel

Widget* OilRefineryPanel::build(OilRefineryController& controller) {
    using oil_refinery_panel::none;
    Material& icon = MachinePanelParts::blockIcon("main:oilRefinery");
    // The switch is handed the controller's setSwitch member directly as its callback, with
    // switchMirror() as the state to show.
    auto* title = new Row(new IconText(icon, "Oil refinery", glm::vec4(1.0f)), Layout::WithProportion<1>{},
                          new Panel({0, 0}, none), new Switch(controller.switchMirror(), controller.setSwitch));
    auto* tabs = new TabList("/oil-refinery/tablist", new Page(icon, "Refinery", makeRefineryPage(controller)),
                             new MachineHelpTab("articles/oil-refinery", "/oil-refinery-controller/help"));
    return new Column(title, new Panel({0, 2}, none), Layout::WithProportion<1>{}, tabs);
}

Widget* OilRefineryPanel::makeRefineryPage(OilRefineryController& controller) {
    using namespace oil_refinery_panel;
    // Both tanks are drawn against this one capacity, so equal levels of oil and petrol look
    // equally full.
    const int capacity = OilRefineryController::tankCapacity;
    // Read from the top, the oil goes from the item in the supply slot, down the arrow, into the
    // tank.
    auto* oilColumn = new Column(
        new Center(MachinePanelParts::machineSlot(controller, "machine.supply", 0, Color::oilHighlight,
                                                  "Drain crude oil from item")),
        new Center(new DownArrow()),
        new Row(Layout::WithProportion<1>{}, new Panel({0, 0}, none),
                new FluidLevelIndicator(oil, controller.getOilLevel(), capacity)));
    // The order is the reverse of the oil column: the tank comes first and the slot last, because
    // petrol leaves the machine into an item.
    auto* petrolColumn = new Column(
        new Row(new FluidLevelIndicator(petrol, controller.getPetrolLevel(), capacity)), new DownArrow(),
        new Center(MachinePanelParts::machineSlot(controller, "machine.drain", 0, Color::petrolHighlight,
                                                  "Collect petrol into item")));
    auto* process = new Row(oilColumn, new IconLabel(Material::distiller), petrolColumn);
    // Here energy flows into the machine, so the arrow points from the recharge slot on the left
    // to the battery gauge on the right.
    auto* energy = new Row(new Center(MachinePanelParts::machineSlot(controller, "machine.recharge", 0,
                                                                     Color::rechargeHighlight,
                                                                     "Recharge machine from item")),
                           new Panel({2, 0}, none), new Center(new IconLabel(Material::rightArrow)),
                           new Panel({2, 0}, none),
                           new Center(new BatteryView(controller.getStoredEnergy(),
                                                      OilRefineryController::energyCapacity, 100, 6)));
    // WithProportion<1> applies to the process section, which takes the spare height; the energy
    // section keeps its own height beneath it.
    return new Column(Layout::WithProportion<1>{}, new Center(new FormSection(process)),
                      new Center(new FormSection(energy)));
}
