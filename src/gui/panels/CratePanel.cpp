/*
 * Builds the crate's title and its grid of item slots from the controller.
 */
#include "gui/panels/CratePanel.h"

#include <vector>

#include "gui/Center.h"
#include "gui/Column.h"
#include "gui/InventoryScreen.h"
#include "gui/Row.h"
#include "gui/panels/MachinePanelParts.h"
#include "gui/widgets/IconText.h"
#include "panels/CrateController.h"

Widget* CratePanel::build(CrateController& controller) {
    std::vector<Widget*> slotColumns;
    // Column c begins at slot c * 10, so c = 2 covers 20 to 29 and the last column ends at 59.
    for (int c = 0; c < columns; ++c)
        slotColumns.push_back(
            InventoryScreen::makeItemSlotColumn(controller, "machine.items", c * slotsPerColumn, slotsPerColumn, ""));
    auto* title = new IconText(MachinePanelParts::blockIcon("main:crate"), "Crate", glm::vec4(1.0f));
    return new Column(new Center(title), Layout::WithProportion<1>{}, new Row(slotColumns));
}
