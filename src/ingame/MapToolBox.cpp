/*
 * Builds the toggles for the tools whose required level is at or below the given one, pan before
 * pin, all handed the same reference to the caller's slot.
 */
#include "ingame/MapToolBox.h"

#include <vector>

#include "gui/Column.h"
#include "gui/widgets/IconToggle.h"
#include "ingame/MapPanTool.h"
#include "ingame/MapPinTool.h"

MapToolBox::MapToolBox(MapTool*& current, IEquipment::MapLevel level) {
    std::vector<Widget*> toggles;
    // The casts give the braced list one element type; without them the loop would not compile.
    for (MapTool* tool : {static_cast<MapTool*>(&MapPanTool::instance), static_cast<MapTool*>(&MapPinTool::instance)})
        if (tool->getRequiredMapLevel() <= level) toggles.push_back(makeToolToggle(current, tool));
    addChildren(new Column(toggles));
}

Widget* MapToolBox::makeToolToggle(MapTool*& current, MapTool* tool) {
    return (new IconToggle<MapTool*>(current, tool, tool->getIcon()))->withToolTip(tool->getName());
}
