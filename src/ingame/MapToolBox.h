#pragma once
// A column of toggles, one per map tool the map level offers; the toggles
// share the menu's current-tool slot.
#include "gui/CompoundWidget.h"
#include "items/IEquipment.h"

class MapTool;
class Widget;

class MapToolBox : public CompoundWidget {
public:
    MapToolBox(MapTool*& current, IEquipment::MapLevel level);
    static Widget* makeToolToggle(MapTool*& current, MapTool* tool);
};
