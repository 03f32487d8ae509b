#pragma once
// The inventory panel: the player's stores and the crafting list. Here it
// only knows that it was connected; the panel itself comes with the GUI.
#include "controllers/Controller.h"

class InventoryController : public Controller {
public:
    using Controller::Controller;

    // Right after it is attached on channel 0.
    virtual void onConnect();
    bool isConnected() const { return connected; }

private:
    bool connected = false;
};
