#pragma once
// The worn navigation item's gadget: a minimap over the same remote map as
// the map screen's, whose level comes from the item in the bound slot.
#include "controllers/GadgetController.h"
#include "ingame/RemoteMap.h"

class MinimapController : public GadgetController {
public:
    explicit MinimapController(ControllerChannel& channel);

    // Host, once attached and bound: the navigation item's map level goes to
    // the client; any other item is logged and leaves the map without a level.
    void initLocal(const ItemStack& stack) override;
    // Host: sends the tiles whose chunks loaded. Never closed by distance.
    void update() override;
    RemoteMap& getRemoteMap() { return remoteMap; }

private:
    RemoteMap remoteMap;
};
