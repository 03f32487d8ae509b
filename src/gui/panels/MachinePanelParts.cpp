/*
 * Wraps lookups and constructors that the machine panels would otherwise repeat, and hands the
 * results out as plain widget or page pointers.
 */
#include "gui/panels/MachinePanelParts.h"

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "gui/MachineHelpTab.h"
#include "gui/widgets/CompostView.h"
#include "gui/widgets/ItemSlot.h"
#include "ingame/MachineConfigPanel.h"
#include "render/Material.h"
#include "render/TextLayout.h"

// An unregistered name never reaches getBlockByName, and a null icon is caught before it is
// dereferenced. The returned reference does not keep the icon alive, because the shared pointer is
// not passed on.
Material& MachinePanelParts::blockIcon(const std::string& blockName) {
    if (!blockRegistry.isValidBlock(blockName)) return Material::ondrelAvatar;
    const std::shared_ptr<Material>& icon = blockRegistry.getBlockByName(blockName).getIcon();
    return icon ? *icon : Material::ondrelAvatar;
}

// The colour travels inside the text: colorstr's result is put in front of the caption, so the
// slot needs no colour setting of its own.
ItemSlot* MachinePanelParts::machineSlot(InventoryController& controller, const std::string& group, int slot,
                                         glm::vec4 color, const std::string& caption) {
    auto* widget = new ItemSlot(&controller, group, slot);
    widget->withEmptyToolTip(TextLayout::colorstr(color) + caption);
    return widget;
}

Page* MachinePanelParts::helpPage(const std::string& article, const std::string& statePath) {
    return new MachineHelpTab(article, statePath);
}

Page* MachinePanelParts::configPage(Player& player, const std::string& blockName, const std::string& statePath,
                                    Material& icon, Controller& controller) {
    return MachineConfigPanel::page(&player, blockName, statePath, icon, &controller);
}

Widget* MachinePanelParts::compostView(const std::list<MCompostBin::CompostCell>& cells) {
    return new CompostView(cells);
}
