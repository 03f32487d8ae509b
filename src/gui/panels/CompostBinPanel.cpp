/*
 * Builds the compost bin's widgets from its controller: build places the right panel in the
 * inventory screen, and getRightPanel stacks slots, arrows and cells under a title. No callbacks
 * are set up here, as the bin has no switch or button.
 */
#include "gui/panels/CompostBinPanel.h"

#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Deck.h"
#include "gui/FormSection.h"
#include "gui/InventoryScreen.h"
#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/TabList.h"
#include "gui/panels/MachinePanelParts.h"
#include "gui/widgets/DownArrow.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/ItemSlot.h"
#include "panels/CompostBinController.h"

Widget* CompostBinPanel::build(CompostBinController& controller) {
    return InventoryScreen::build(controller, getRightPanel(controller));
}

Widget* CompostBinPanel::getRightPanel(CompostBinController& controller) {
    Material& icon = MachinePanelParts::blockIcon("main:compostBin");
    Widget* supply =
        MachinePanelParts::machineSlot(controller, "machine.supply", 0, Color::inputHighlight, "Food supply");
    // A plain slot with a tooltip for when it is empty, where the supply slot also gets a
    // highlight colour.
    Widget* drain = (new ItemSlot(&controller, "machine.drain", 0))->withEmptyToolTip("Compost drain");
    // The order from top to bottom is the path of the material: food goes in, rots in the cells
    // and leaves as compost.
    auto* contents = new Deck<Column, Center>(supply, new DownArrow(), MachinePanelParts::compostView(controller.cells),
                                              new DownArrow(), drain);
    return new Column(new Center(new IconText(icon, "Compost Bin", glm::vec4(1, 1, 1, 1))),
                      new Panel(glm::ivec2(0, 2), glm::vec4(0.0f)), Layout::WithProportion<1>{},
                      new TabList("/compost-bin/tab-list",
                                  new Page(icon, "Compost", new Center(new FormSection(contents)))));
}
