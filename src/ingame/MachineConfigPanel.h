#pragma once
// The "Save/load config" tab of machine panels: copies the machine's
// settings onto the memory chip on the player's cursor, marked with a colour
// the player picks (shared by every panel with the same state key), and
// applies a chip's settings to the machine when the chip holds settings of
// this block. Both go through the controller's built-in operations; a
// cursor without a fitting chip only clicks and sends nothing.
#include <string>

#include "core/RGBABytes.h"
#include "gui/CompoundWidget.h"

class Controller;
class Material;
class Page;
class Player;

class MachineConfigPanel : public CompoundWidget {
public:
    struct State {
        // A random opaque colour.
        State();
        RGBABytes color;
    };

    // blockName: the machine's block id, the one kind of chip loading takes;
    // stateKey: where the colour is kept; icon: the machine's picture.
    MachineConfigPanel(Player* player, std::string blockName, std::string stateKey, Material& icon,
                       Controller* controller);

    // The tab: the memory chip's icon, "Save/load config" and a new panel.
    static Page* page(Player* player, std::string blockName, std::string stateKey, Material& icon,
                      Controller* controller);
};
