/*
 * A left press stores the pointer position and the view's offset, moves derive the new offset from
 * that stored pair, and the release ends the drag.
 */
#include "ingame/MapPanTool.h"

#include "gui/widgets/MapView.h"
#include "render/Material.h"

MapPanTool MapPanTool::instance;

Material& MapPanTool::getIcon() { return Material::mapPanTool; }

void MapPanTool::onMouseDown(MapView& view, uint8_t button, glm::ivec2 mouse) {
    if (button != 1) return;
    dragging = true;
    dragStart = mouse;
    offsetAtStart = glm::ivec2(int(view.viewOffset.x), int(view.viewOffset.y));
}

void MapPanTool::onMouseUp(MapView&, uint8_t button, glm::ivec2) {
    if (button == 1) dragging = false;
}

// Measured from the press, not from the previous move: offset 100, pressed at x 50, pointer now at
// 30 gives 120.
void MapPanTool::onMouseMoved(MapView& view, glm::ivec2 mouse) {
    if (!dragging) return;
    // Screen y grows downwards, map y northwards.
    view.viewOffset.x = cint<int>(offsetAtStart.x) + (dragStart.x - mouse.x);
    view.viewOffset.y = cint<int>(offsetAtStart.y) + (mouse.y - dragStart.y);
}
