#pragma once
// The map screen's controller: its remote map carries the map level, the
// tiles the client shows and the edits of the player's map pins. The map
// menu itself comes with the GUI.
#include "controllers/Controller.h"
#include "ingame/RemoteMap.h"
#include "items/IEquipment.h"

class MapController : public Controller {
public:
    explicit MapController(ControllerChannel& channel);

    // Host, right after it is attached on channel 0, with the best map worn:
    // the level goes to the client.
    virtual void onConnect(IEquipment::MapLevel level);
    // On the authoritative side it also sends the tiles whose chunks loaded.
    void update() override;
    // While a popup of the client's GUI is open, such as a map tool's dialog.
    bool isBusy() override;
    IEquipment::MapLevel getMapLevel() const { return remoteMap.getMapLevel(); }
    RemoteMap& getRemoteMap() { return remoteMap; }

private:
    RemoteMap remoteMap;
};
