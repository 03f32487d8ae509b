#pragma once
// The map panel. Here it only keeps the map level it was opened with; the
// map itself comes with the GUI.
#include "controllers/Controller.h"
#include "items/IEquipment.h"

class MapController : public Controller {
public:
    using Controller::Controller;

    // Right after it is attached on channel 0, with the best map worn.
    virtual void onConnect(IEquipment::MapLevel level);
    IEquipment::MapLevel getMapLevel() const { return mapLevel; }

private:
    IEquipment::MapLevel mapLevel = IEquipment::MapLevel::None;
};
