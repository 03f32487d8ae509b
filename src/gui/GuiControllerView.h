#pragma once
// The root widget of the in-game screen while the player has a panel open:
// it shows the panel of the controller attached to the player's channel,
// built anew whenever another controller is attached there, and remembers
// the channel's stamp of the panel it shows. When it goes it closes the
// player's panel (which empties the cursor) and, with a peer, tells the
// host which panel was closed (message 18 with that stamp).
#include <cstdint>
#include <memory>

#include "gui/Row.h"

class ControllerChannel;
class Player;

class GuiControllerView : public Row {
public:
    GuiControllerView(std::shared_ptr<Player> player, ControllerChannel& channel);
    ~GuiControllerView() override;

    uint16_t getShownStamp() const { return stamp; }

private:
    std::shared_ptr<Player> player;
    uint16_t stamp = 0;
};
