#pragma once
// The map screen: a frame over the middle of the screen with a back button,
// the map page (the tool box beside the map view) and, from the paper map
// on, a page listing the player's pins, each with its shown switch, colour,
// name, distance and a delete button.
#include <cstddef>
#include <memory>

#include "gui/CompoundWidget.h"
#include "items/IEquipment.h"

class MapController;
class MapTool;
class Material;
class Page;
class Player;
class RemoteMap;
class Widget;
class WorldDisplay;

class MapMenu : public CompoundWidget {
public:
    MapMenu(WorldDisplay& display, IEquipment::MapLevel level, RemoteMap& map);

    // The map controller's panel: a loading text until the map level has
    // arrived, then the menu for that level. The in-game screen must be the
    // current screen.
    static Widget* buildPanel(MapController& controller);
    static Material& getLevelIcon(IEquipment::MapLevel level);
    // None at level 1 and below.
    Page* makePinsPage(IEquipment::MapLevel level);
    // The editing row of the player's pin at the index.
    Widget* makePinRow(size_t index);

    MapTool* getCurrentTool() const { return currentTool; }

private:
    class PinRow;

    RemoteMap& remoteMap;
    std::shared_ptr<Player> player;
    MapTool* currentTool;
};
