#pragma once
// Pieces the machine panels share: a block's icon, a machine slot with its
// empty-slot tool tip.
#include <string>

#include <glm/vec4.hpp>

class InventoryController;
class ItemSlot;
class Material;

class MachinePanelParts {
public:
    // The block's icon; the player's avatar while the block has none (not
    // registered, or its sprites not loaded), as the construction panel does.
    static Material& blockIcon(const std::string& blockName);
    // The slot of the group, its tool tip while empty the caption in the colour.
    static ItemSlot* machineSlot(InventoryController& controller, const std::string& group, int slot,
                                 glm::vec4 color, const std::string& caption);
};
