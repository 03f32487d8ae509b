#include "gui/panels/MinimapPanel.h"

#include "controllers/MinimapController.h"
#include "gui/Column.h"
#include "gui/Margin.h"
#include "gui/Panel.h"
#include "gui/Row.h"

Widget* MinimapPanel::build(MinimapController& controller) {
    return new Row(Layout::WithProportion<1>{}, new Panel(glm::ivec2(0, 0), glm::vec4(0.0f)),
                   new Column(new Margin<5, 0, 0, 5>(makeMapView(controller))));
}

Widget* MinimapPanel::makeMapView(MinimapController&) {
    // The place of the map view over the controller's remote map.
    return new Panel(glm::ivec2(0, 0), glm::vec4(0.0f));
}
