/*
 * Turns a reactor controller into a tree of widgets. build wraps the right panel in the inventory
 * screen, and getRightPanel puts the header over the tabs and the thermometer, taking the chamber,
 * recipe and data output tabs from the other methods. Widgets are given fields of the controller
 * to show, and a player's change goes back through the controller's setters. The callbacks hold
 * plain pointers to the controller, so it must still exist whenever one of them runs.
 */
#include "gui/panels/ChemicalReactorPanel.h"

#include <vector>

#include "content/ChemicalReaction.h"
#include "content/ChemicalReactionRegistry.h"
#include "gui/Center.h"
#include "gui/Column.h"
#include "gui/InventoryScreen.h"
#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/TabList.h"
#include "gui/panels/MachinePanelParts.h"
#include "gui/widgets/ChemicalReactionInfoIcon.h"
#include "gui/widgets/DataInputTable.h"
#include "gui/widgets/EnumSelector.h"
#include "gui/widgets/Explorer.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/ItemFilterDropdown.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/ListView.h"
#include "gui/widgets/SpinBox.h"
#include "gui/widgets/StaticItemSlot.h"
#include "gui/widgets/Switch.h"
#include "gui/widgets/Thermometer.h"
#include "ingame/TemperatureScaleSelector.h"
#include "panels/ChemicalReactorController.h"
#include "render/Material.h"

namespace chemical_reactor_panel {

constexpr glm::vec4 white(1, 1, 1, 1);
// Serves both as the number of columns and as the number of slots in each, so a change alters
// both: 6 covers slots 0 to 35, while 7 would ask for slots up to 48.
constexpr int chamberColumns = 6;

// A fully transparent panel used as a spacer. With size 0 by 0 after a proportion marker, it takes
// up the spare room and pushes the widgets after it to the right.
Widget* gap(int width, int height) {
    return new Panel(glm::ivec2(width, height), glm::vec4(0.0f));
}

// The lambda owns a copy of the stack, so the slot doesn't depend on the caller's reference after
// this call returns.
Widget* staticSlot(const ItemStack& shown) {
    ItemStack stack = shown;
    return new StaticItemSlot([stack] { return stack; });
}

} // namespace chemical_reactor_panel

Widget* ChemicalReactorPanel::build(ChemicalReactorController& controller) {
    return InventoryScreen::build(controller, getRightPanel(controller));
}

Widget* ChemicalReactorPanel::getRightPanel(ChemicalReactorController& controller) {
    using namespace chemical_reactor_panel;
    ChemicalReactorController* c = &controller;
    Material& icon = MachinePanelParts::blockIcon("main:chemicalReactor");
    auto* header = new Row(new Center(new IconText(icon, "Chemical reactor", white)), Layout::WithProportion<1>{},
                           gap(0, 0), new Center(new TemperatureScaleSelector()), gap(2, 0),
                           new Center(new Switch(controller.switchedOn, [c](bool on) { c->setSwitch(on); })));
    auto* tabs = new TabList(
        "/chemical-reactor/tab-list", new Page(icon, "Reactor chamber", makeChamber(controller)),
        new Page(Material::recipeBookIcon, "Recipes", makeRecipes()),
        new Page(Material::dataInputs, "Data inputs",
                 new DataInputTable(controller.inputRules, &controller.dataComponent,
                                    DataInputTable::optionsOf(controller.dataComponent))),
        new Page(Material::dataOutputs, "Data outputs", makeDataOutputs(controller)),
        MachinePanelParts::configPage(controller.getPlayer(), "main:chemicalReactor", "/chemical-reactor/config", icon,
                                      controller),
        MachinePanelParts::helpPage("articles/chemical-reactor", "/chemical-reactor/help"));
    // The markers stand before the inner row and, inside it, before the tabs, so the tabs take the
    // spare room both ways while the header and the thermometer don't stretch.
    return new Column(header, gap(0, 2), Layout::WithProportion<1>{},
                      new Row(Layout::WithProportion<1>{}, tabs, gap(2, 0),
                              new Thermometer(controller.temperature, ChemicalReactorController::maxTemperature)));
}

Widget* ChemicalReactorPanel::makeChamber(ChemicalReactorController& controller) {
    using chemical_reactor_panel::chamberColumns;
    std::vector<Widget*> columns;
    for (int k = 0; k < chamberColumns; ++k) {
        std::vector<Widget*> slots;
        // Numbers run down a column before moving right: column k starts at 6k, so k = 2 holds
        // slots 12 to 17 and the last column ends at 35.
        for (int slot = chamberColumns * k; slot < chamberColumns * (k + 1); ++slot)
            slots.push_back(new ItemSlot(&controller, "machine.chamber", slot));
        columns.push_back(new Column(slots));
    }
    return new Center(new Row(columns));
}

// Needs no controller, because the list is only for looking things up: the rows offer nothing that
// selects a reaction for the machine.
Widget* ChemicalReactorPanel::makeRecipes() {
    using namespace chemical_reactor_panel;
    auto search = [](const std::string& text) { return chemicalReactionRegistry.query(text); };
    auto view = [](const ChemicalReaction* const& reaction) -> Widget* {
        std::vector<Widget*> parts{new Center(new ChemicalReactionInfoIcon(reaction)), gap(2, 0)};
        for (size_t i = 0; i < reaction->inputs.size(); ++i) {
            parts.push_back(staticSlot(reaction->inputs[i]));
            // The sign after an input depends on whether another follows. With two inputs, i = 0
            // tests 1 < 2 and adds a plus, then i = 1 tests 2 < 2 and adds the arrow that leads to
            // the output.
            if (i + 1 < reaction->inputs.size())
                parts.push_back(new Center(new Label("+", white)));
            else
                parts.push_back(new Center(new IconLabel(Material::rightArrow)));
        }
        parts.push_back(staticSlot(reaction->output));
        return new Row(parts);
    };
    return new Explorer<const ChemicalReaction*>("", search, view);
}

// The number is the index into controller.conditions and also what the setters receive, so a
// colour has to stay with its number.
Widget* ChemicalReactorPanel::makeDataOutputs(ChemicalReactorController& controller) {
    return new ListView(makeConditionRow(controller, 0, Material::redChannel),
                        makeConditionRow(controller, 1, Material::greenChannel),
                        makeConditionRow(controller, 2, Material::blueChannel),
                        makeConditionRow(controller, 3, Material::magentaChannel));
}

// The three editors work on one condition of the controller. Their callbacks take no argument:
// each reads the current value out of the condition and hands it to the matching setter.
Widget* ChemicalReactorPanel::makeConditionRow(ChemicalReactorController& controller, size_t channel,
                                               Material& icon) {
    using namespace chemical_reactor_panel;
    using Comparator = MChemicalReactor::Comparator;
    ChemicalReactorController* c = &controller;
    // Narrowing loses nothing here, since the channels passed in are 0 to 3.
    auto index = static_cast<uint8_t>(channel);
    // Captured by the callbacks and the enabling tests, so this element of conditions must stay at
    // the same address while the row is in use.
    MChemicalReactor::Condition* condition = &controller.conditions[channel];
    auto* item = (new ItemFilterDropdown(condition->stack, [c, index, condition] {
                     // Passes a fresh copy, so the setter isn't handed the very stack it may be
                     // about to replace.
                     c->setConditionItem(index, ItemStack(condition->stack));
                 }))->withEmptyLabel("(Never)");
    // Comparator::Never is left out of the options, so a player can't pick it from this list. The
    // selector is enabled only while an item is set, because a comparison needs something to
    // count.
    auto* comparator = (new EnumSelector<Comparator>(condition->comparator,
                                                     {{Comparator::Less, "<"},
                                                      {Comparator::LessOrEqual, "<="},
                                                      {Comparator::Equal, "="},
                                                      {Comparator::Greater, ">"},
                                                      {Comparator::GreaterOrEqual, ">="}},
                                                     [c, index, condition] {
                                                         c->setConditionComparator(index, condition->comparator);
                                                     }))
                           ->withUnknownLabel("")
                           ->enabledIf([condition] { return !condition->stack.isEmpty(); })
                           ->withWidth(20);
    // Depends on the comparator and not on the item directly, which gives the row its order of
    // use: with an item set but the comparator still Never, the comparator can be changed and the
    // number can't.
    auto* value = (new SpinBox<int>(condition->value, 0, ChemicalReactorController::maxConditionValue,
                                    [c, index, condition] { c->setConditionValue(index, condition->value); }))
                      ->enabledIf([condition] { return condition->comparator != Comparator::Never; });
    return new Row(new Center(new IconLabel(icon)), gap(6, 0), new Center(new Label("when", white)), gap(9, 0),
                   new Center(item), gap(10, 0), new Center(comparator), gap(10, 0), new Center(value));
}
