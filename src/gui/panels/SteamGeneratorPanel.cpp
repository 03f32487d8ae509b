/*
 * Builds a title over the generator, fuel and help tabs. Only the generator page reads the
 * controller: its left column follows water and fuel into the boiler, and its right column follows
 * the stored energy down into a battery. An arrow between the two columns joins them into one
 * left-to-right flow.
 */
#include "gui/panels/SteamGeneratorPanel.h"

#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Deck.h"
#include "gui/MachineHelpTab.h"
#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/TabList.h"
#include "gui/panels/MachinePanelParts.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/DownArrow.h"
#include "gui/widgets/FlameStatusIndicator.h"
#include "gui/widgets/FluidLevelIndicator.h"
#include "gui/widgets/FuelRuleExplorer.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/PotView.h"
#include "panels/SteamGeneratorController.h"
#include "render/Material.h"

Widget* SteamGeneratorPanel::build(SteamGeneratorController& controller) {
    auto* title = new IconText(Material::steamGeneratorTodo, "Steam generator", glm::vec4(1.0f));
    auto* tabs = new TabList("/steam-generator/tab-list",
                             new Page(Material::steamGeneratorTodo, "Generator", makeGeneratorPage(controller)),
                             new Page(Material::charcoal, "Fuels", new FuelRuleExplorer()),
                             MachinePanelParts::helpPage("articles/steam-generator", "/steam-generator/help"));
    return new Column(new Center(title), Layout::WithProportion<1>{}, tabs);
}

Widget* SteamGeneratorPanel::makeGeneratorPage(SteamGeneratorController& controller) {
    const glm::vec4 none(0.0f);
    // The water gauge with its margins, 5 wide on the left and 3 high underneath. It becomes the
    // content of the PotView below, so these margins set its place within that view.
    auto* water = new Row(new Panel({5, 0}, none),
                          new Column(new FluidLevelIndicator(controller.getWaterFluid(), controller.getWaterLevel(),
                                                             SteamGeneratorController::waterCapacity),
                                     new Panel({0, 3}, none)));
    // From top to bottom: the water slot, an arrow, the boiler with the water gauge, the flame and
    // the fuel slot. The flame compares the fuel left with the batch it came from, not with a
    // fixed capacity.
    auto* left = new Column(
        new Row(MachinePanelParts::machineSlot(controller, "machine.water", 0, Color::inputHighlight,
                                               "Drain water into generator")),
        new Center(new DownArrow()), new PotView(controller.getTemperature(), water),
        new Row(new Panel({6, 1}, none),
                new FlameStatusIndicator<uint32_t>(controller.getFuelLeft(), controller.getFuelBatch())),
        new Row(MachinePanelParts::machineSlot(controller, "machine.fuel", 0, Color::fuelHighlight, "Fuel")));
    // The transparent panel, 34 high, lowers the battery so that it does not start level with the
    // water slot; adjust it when the left column's height changes. The gauge is 6 wide and has one
    // pixel of height per 100 J.
    auto* right = new Column(
        new Panel({0, 34}, none),
        new Center(new BatteryView(controller.getStoredEnergy(), SteamGeneratorController::energyCapacity, 100, 6)),
        new Center(new DownArrow()),
        new Center(MachinePanelParts::machineSlot(controller, "machine.drain", 0, Color::rechargeHighlight,
                                                  "Drain energy into battery")));
    // The order of the arguments is the order of the flow: boiler side, arrow, energy side.
    return new Center(new Deck<Row, Center>(left, new IconLabel(Material::rightArrow), right));
}
