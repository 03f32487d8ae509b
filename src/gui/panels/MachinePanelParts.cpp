#include "gui/panels/MachinePanelParts.h"

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "gui/widgets/ItemSlot.h"
#include "render/Material.h"
#include "render/TextLayout.h"

Material& MachinePanelParts::blockIcon(const std::string& blockName) {
    if (!blockRegistry.isValidBlock(blockName)) return Material::ondrelAvatar;
    const std::shared_ptr<Material>& icon = blockRegistry.getBlockByName(blockName).getIcon();
    return icon ? *icon : Material::ondrelAvatar;
}

ItemSlot* MachinePanelParts::machineSlot(InventoryController& controller, const std::string& group, int slot,
                                         glm::vec4 color, const std::string& caption) {
    auto* widget = new ItemSlot(&controller, group, slot);
    widget->withEmptyToolTip(TextLayout::colorstr(color) + caption);
    return widget;
}

