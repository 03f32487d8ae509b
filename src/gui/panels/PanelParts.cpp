/*
 * Builds small widgets from block registry data and returns them made with new, for the caller to
 * place in its own layout.
 */
#include "gui/panels/PanelParts.h"

#include "blocks/BlockRegistry.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/ItemSlot.h"
#include "render/Material.h"
#include "render/TextLayout.h"

Material& PanelParts::blockIcon(const std::string& blockName) {
    // Checked first, so getBlockByName() is reached only with a registered name.
    if (!blockRegistry.isValidBlock(blockName)) return Material::alert;
    const std::shared_ptr<Material>& icon = blockRegistry.getBlockByName(blockName).getIcon();
    return icon ? *icon : Material::alert;
}

Widget* PanelParts::title(const std::string& blockName, const std::string& text) {
    return new IconText(blockIcon(blockName), text, glm::vec4(1.0f));
}

Widget* PanelParts::slot(InventoryController& controller, const std::string& group, int slot, glm::vec4 captionColor,
                         const std::string& caption) {
    // The colour travels as a prefix inside the string, so the tooltip needs no colour argument.
    return (new ItemSlot(&controller, group, slot))->withEmptyToolTip(TextLayout::colorstr(captionColor) + caption);
}
