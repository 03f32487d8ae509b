#pragma once
// Pieces the machine panels share: a block's icon, the title of a panel and
// a machine slot with its empty-slot caption.
#include <string>

#include <glm/vec4.hpp>

class InventoryController;
class Material;
class Widget;

class PanelParts {
public:
    // The block's icon; the alert icon where the block or its icon is missing.
    static Material& blockIcon(const std::string& blockName);
    // The block's icon and the text in white.
    static Widget* title(const std::string& blockName, const std::string& text);
    // The controller's slot of the group, showing the caption in the colour while empty.
    static Widget* slot(InventoryController& controller, const std::string& group, int slot, glm::vec4 captionColor,
                        const std::string& caption);
};
