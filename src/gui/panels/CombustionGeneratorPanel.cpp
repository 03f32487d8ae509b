/*
 * Builds the generator's panel in a single method, with the page laid out along the path of the
 * energy: petrol from an item to the tank on the left, stored energy to a battery on the right.
 * Levels are read from the controller, and the switch reports back through setSwitch. That
 * callback keeps a plain pointer, so the controller must outlive its use.
 */
#include "gui/panels/CombustionGeneratorPanel.h"

#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Deck.h"
#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/TabList.h"
#include "gui/panels/MachinePanelParts.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/DownArrow.h"
#include "gui/widgets/FluidLevelIndicator.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/Switch.h"
#include "machines/MCombustionGenerator.h"
#include "panels/CombustionGeneratorController.h"
#include "render/Material.h"

Widget* CombustionGeneratorPanel::build(CombustionGeneratorController& controller) {
    CombustionGeneratorController* c = &controller;
    const glm::vec4 petrol = CombustionGeneratorController::petrolHighlightColor;
    // Read from top to bottom: the item in the supply slot is drained, and the petrol ends in the
    // tank, whose level is shown against tankCapacity.
    auto* fuel = new Column(
        MachinePanelParts::machineSlot(controller, "machine.supply", 0, petrol, "Drain petrol from item"),
        new DownArrow(),
        new FluidLevelIndicator(controller.getFuelName(), controller.getPetrolLevel(),
                                MCombustionGenerator::tankCapacity));
    // 100 J a pixel: a gauge 10 pixels high.
    auto* energy = new Column(
        new BatteryView(controller.getStoredEnergy(), MCombustionGenerator::energyCap, 100, 6), new DownArrow(),
        MachinePanelParts::machineSlot(controller, "machine.drain", 0, Color::rechargeHighlight,
                                       "Drain energy into battery"));
    Material& icon = MachinePanelParts::blockIcon("main:combustionGenerator");
    // The deck places the three parts side by side and centres them, so the arrow between them
    // reads as petrol becoming energy.
    auto* generator = new Page(icon, "Generator",
                               new Center(new Deck<Row, Center>(fuel, new IconLabel(Material::rightArrow), energy)));
    auto* header = new Row(new Center(new IconText(icon, "Combustion generator", glm::vec4(1.0f))),
                           Layout::WithProportion<1>{}, new Panel(glm::ivec2(0, 0), glm::vec4(0.0f)),
                           new Switch(controller.switchState(), [c](bool on) { c->setSwitch(on); }));
    return new Column(header, new Panel(glm::ivec2(0, 2), glm::vec4(0.0f)), Layout::WithProportion<1>{},
                      new TabList("/combustion-generator/tablist", generator,
                                  MachinePanelParts::helpPage("articles/combustion-generator",
                                                              "/combustion-generator-controller/help")));
}
