#pragma once
// Pieces the machine panels share: a block's icon, a machine slot with its
// empty-slot tool tip, the pages most panels end with, and the view of a
// compost bin's cells.
#include <list>
#include <string>

#include <glm/vec4.hpp>

#include "machines/MCompostBin.h"

class Controller;
class InventoryController;
class ItemSlot;
class Material;
class Page;
class Player;
class Widget;

class MachinePanelParts {
public:
    // The block's icon; the player's avatar while the block has none (not
    // registered, or its sprites not loaded), as the construction panel does.
    static Material& blockIcon(const std::string& blockName);
    // The slot of the group, its tool tip while empty the caption in the colour.
    static ItemSlot* machineSlot(InventoryController& controller, const std::string& group, int slot,
                                 glm::vec4 color, const std::string& caption);
    // The help page showing the encyclopedia article.
    static Page* helpPage(const std::string& article, const std::string& statePath);
    // The "Save/load config" page: the machine's settings onto a memory chip
    // on the cursor and back.
    static Page* configPage(Player& player, const std::string& blockName, const std::string& statePath,
                            Material& icon, Controller& controller);
    // The cells of a compost bin, bottom up.
    static Widget* compostView(const std::list<MCompostBin::CompostCell>& cells);
};
