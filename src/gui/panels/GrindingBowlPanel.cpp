/*
 * Builds the grinding bowl's widgets from its controller, with build placing the right panel in
 * the inventory screen. The bowl is worked by hand: the button calls grind on the controller, and
 * the progress between the slots is read from the controller too. The button holds a plain
 * pointer, so the controller must exist for as long as it can be pressed.
 */
#include "gui/panels/GrindingBowlPanel.h"

#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/InventoryScreen.h"
#include "gui/Page.h"
#include "gui/Row.h"
#include "gui/TabList.h"
#include "gui/panels/MachinePanelParts.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/ProgressIndicator.h"
#include "ingame/ItemProcRuleExplorer.h"
#include "items/Item.h"
#include "panels/GrindingBowlController.h"
#include "render/Material.h"

Widget* GrindingBowlPanel::build(GrindingBowlController& controller) {
    return InventoryScreen::build(controller, getRightPanel(controller));
}

Widget* GrindingBowlPanel::getRightPanel(GrindingBowlController& controller) {
    GrindingBowlController* c = &controller;
    Material& icon = MachinePanelParts::blockIcon("main:grindingBowl");
    Widget* input = MachinePanelParts::machineSlot(controller, "machine.input", 0, Color::inputHighlight, "Input");
    Widget* output = MachinePanelParts::machineSlot(controller, "machine.output", 0, Color::faded, "Output");
    auto* grind = new Column(
        new Row(input, new Center(new ProgressIndicator<uint32_t>(controller.progress, GrindingBowlController::progressTotal)),
                output),
        new Center(new Button("Grind", [c] { c->grind(); })));
    // Tells the recipe browser what a stack grinds into by asking the stack's item. It uses no
    // state of this bowl, so the list is the same whatever lies in the slots.
    auto grindsTo = [](const ItemStack& stack) {
        // Both tests must come before the call, since getItem is dereferenced there; a stack that
        // is empty or has no item gives an empty result.
        return stack.isEmpty() || !stack.getItem() ? ItemStack() : stack.getItem()->getGrindingOutput(stack);
    };
    return new Column(new Center(new IconText(icon, "Grinding bowl", glm::vec4(1, 1, 1, 1))), Layout::WithProportion<1>{},
                      new TabList("/grinding-bowl/tab-list", new Page(icon, "Grind", new Center(grind)),
                                  new Page(Material::recipeBookIcon, "Recipes",
                                           new ItemProcRuleExplorer("/grinding-rule-explorer", grindsTo)),
                                  MachinePanelParts::helpPage("articles/grinding-bowl", "/grinding-bowl/help")));
}
