#include "gui/panels/MinimapPanel.h"

#include "controllers/MinimapController.h"
#include "gui/Column.h"
#include "gui/Margin.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/widgets/MapView.h"
#include "ingame/MapPanTool.h"
#include "screens/Display.h"
#include "screens/WorldDisplay.h"

Widget* MinimapPanel::build(MinimapController& controller) {
    return new Row(Layout::WithProportion<1>{}, new Panel(glm::ivec2(0, 0), glm::vec4(0.0f)),
                   new Column(new Margin<5, 0, 0, 5>(makeMapView(controller))));
}

Widget* MinimapPanel::makeMapView(MinimapController& controller) {
    // The minimap only pans: its tool is this one variable, changed nowhere.
    static MapTool* panTool = &MapPanTool::instance;
    // Gadgets are shown by the in-game screen only; elsewhere the place stays empty.
    auto* display = dynamic_cast<WorldDisplay*>(Display::getCurrent().get());
    if (!display) return new Panel(glm::ivec2(0, 0), glm::vec4(0.0f));
    return (new MapView(*display, controller.getRemoteMap(), controller.getPlayer(), panTool))->withPlayerTracking();
}
