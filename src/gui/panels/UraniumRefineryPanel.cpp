/*
 * Builds a title over the refinery and help tabs. The refinery page has two framed sections: the
 * upper one follows uranium dust through the progress indicator into the tank and down to the
 * drain slot, the lower one follows energy from the recharge slot into the store. The controller
 * supplies the changing values, and the limits of the gauges are constants of its class.
 */
#include "gui/panels/UraniumRefineryPanel.h"

#include <string>

#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/FormSection.h"
#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/TabList.h"
#include "gui/panels/MachinePanelParts.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/FluidLevelIndicator.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/ProgressIndicator.h"
#include "panels/UraniumRefineryController.h"
#include "render/Material.h"

namespace uranium_refinery_panel {

constexpr glm::vec4 white(1, 1, 1, 1);
// The gauge holds on to the name it shows.
const std::string refu = "main:refu";

// An invisible spacer; a zero in either direction means it takes no room that way.
Widget* gap(int width, int height) {
    return new Panel(glm::ivec2(width, height), glm::vec4(0.0f));
}

} // namespace uranium_refinery_panel

// The block's icon is looked up once and used for both the title and the first tab.
Widget* UraniumRefineryPanel::getRightPanel(UraniumRefineryController& controller) {
    Material& icon = MachinePanelParts::blockIcon("main:uraniumRefinery");
    auto* tabs = new TabList(
        "/uranium-refinery/tab-list", new Page(icon, "Refinery", makeMainPage(controller)),
        MachinePanelParts::helpPage("articles/uranium-refinery", "/uranium-refinery-controller/help"));
    return new Column(new Center(new IconText(icon, "Uranium Refinery", uranium_refinery_panel::white)),
                      Layout::WithProportion<1>{}, tabs);
}

Widget* UraniumRefineryPanel::makeMainPage(UraniumRefineryController& controller) {
    using namespace uranium_refinery_panel;
    // The progress and the tank level are each paired with their maximum from the controller's
    // class, so a changed capacity needs no edit here.
    auto* flow = new Row(
        new Center(MachinePanelParts::machineSlot(controller, "machine.supply", 0, Color::inputHighlight,
                                                  "Supply uranium dust")),
        new Center(new ProgressIndicator<int>(controller.getProgress(), UraniumRefineryController::progressTotal)),
        gap(4, 0),
        new Center(new FluidLevelIndicator(refu, controller.getRefinedUranium(),
                                           UraniumRefineryController::tankCapacity)));
    // A second row under the flow. The gap, 29 wide, moves the arrow and the drain slot to the
    // right, towards the tank they belong to. It is a fixed number, so it has to be adjusted by
    // hand when the widths in the row above change.
    auto* drain = new Row(gap(29, 0), new Column(new Center(gap(0, 8)), new Center(new IconLabel(Material::downArrow)),
                                                 new Center(MachinePanelParts::machineSlot(
                                                     controller, "machine.drain", 0, Color::inputHighlight,
                                                     "Drain refined uranium into container"))));
    // The gauge holds a reference to the stored energy, which must therefore outlive it. It is 6
    // wide and rounds down to whole pixels of 100 J, so 250 J fills 2 rows.
    auto* energy = new Row(
        new Center(MachinePanelParts::machineSlot(controller, "machine.recharge", 0, Color::rechargeHighlight,
                                                  "Recharge refinery from battery")),
        new Center(new IconLabel(Material::rightArrow)), gap(4, 0),
        new Center(new BatteryView(controller.getStoredEnergy(), UraniumRefineryController::energyCapacity, 100, 6)));
    // Flow and drain share one frame because they form a single process; energy gets its own.
    return new Column(Layout::WithProportion<1>{}, new Center(new FormSection(new Column(flow, drain))),
                      new Center(new FormSection(energy)));
}
