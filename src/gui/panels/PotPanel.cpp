/*
 * Lays out a title over four tabs for either kind of pot. build() makes the outer column and calls
 * makePotTab() for the first tab, which ties the slots, heat, progress and flame to the
 * controller's values. The fuel, recipe and help tabs take nothing from the controller.
 */
#include "gui/panels/PotPanel.h"

#include "content/SmeltingRuleRegistry.h"
#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/MachineHelpTab.h"
#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/TabList.h"
#include "gui/panels/MachinePanelParts.h"
#include "gui/widgets/FlameStatusIndicator.h"
#include "gui/widgets/FuelRuleExplorer.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/PotView.h"
#include "gui/widgets/ProgressIndicator.h"
#include "ingame/ItemProcRuleExplorer.h"
#include "panels/PotController.h"
#include "render/Material.h"

Widget* PotPanel::build(PotController& controller) {
    // One panel serves both pots, so the title goes through a Builder that turns the iron flag
    // into the matching icon and name.
    auto* title = new Builder<bool>(controller.isIron(), [](bool iron) -> Widget* {
        if (iron) return new IconText(Material::ironPotIconTodo, "Iron Pot", glm::vec4(1.0f));
        return new IconText(Material::stonePotIconTodo, "Stone Pot", glm::vec4(1.0f));
    });
    // The explorer is given a function from an input stack to its result. canSmelt() is asked
    // first, and a stack without a rule yields a default-constructed ItemStack.
    auto* recipes = new ItemProcRuleExplorer("/smelting-rule-explorer", [](ItemStack& stack) {
        return smeltingRuleRegistry.canSmelt(stack) ? smeltingRuleRegistry.getSmeltingResult(stack) : ItemStack();
    });
    auto* tabs = new TabList("/pot/tab-list", new Page(Material::flameIcon, "Pot", makePotTab(controller)),
                             new Page(Material::charcoal, "Fuels", new FuelRuleExplorer()),
                             new Page(Material::recipeBookIcon, "Recipes", recipes),
                             new MachineHelpTab("articles/pot", "/pot/help"));
    return new Column(new Center(title), Layout::WithProportion<1>{}, tabs);
}

Widget* PotPanel::makePotTab(PotController& controller) {
    // Reads left to right as input, progress, output. The row is not added to the column below but
    // handed to PotView, which takes it along with the temperature.
    auto* slots = new Row(
        MachinePanelParts::machineSlot(controller, "machine.input", 0, Color::inputHighlight, "Input"),
        new Center(new ProgressIndicator<uint32_t>(controller.getProgress(), controller.getCompletedProgress())),
        MachinePanelParts::machineSlot(controller, "machine.output", 0, Color::faded, "Output"));
    // The transparent panel, 6 wide, shifts the flame to the right above the fuel slot.
    return new Center(new Column(
        new PotView(controller.getTemperature(), slots),
        new Row(new Panel({6, 1}, glm::vec4(0.0f)),
                new FlameStatusIndicator<uint32_t>(controller.getFuelLeft(), controller.getFuelTotal())),
        new Row(MachinePanelParts::machineSlot(controller, "machine.fuel", 0, Color::fuelHighlight, "Fuel"))));
}
