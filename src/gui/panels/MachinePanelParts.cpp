#include "gui/panels/MachinePanelParts.h"

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "gui/Panel.h"
#include "render/Material.h"

Material& MachinePanelParts::blockIcon(const std::string& blockName) {
    if (!blockRegistry.isValidBlock(blockName)) return Material::none;
    const std::shared_ptr<Material>& icon = blockRegistry.getBlockByName(blockName).getIcon();
    return icon ? *icon : Material::none;
}

Page* MachinePanelParts::configPage(Player&, const std::string&, const std::string&, Material&, Controller&) {
    return nullptr;
}

Page* MachinePanelParts::helpPage(const std::string&, const std::string&) {
    return nullptr;
}

Widget* MachinePanelParts::compostView(const std::list<MCompostBin::CompostCell>&) {
    return new Panel(glm::ivec2(12, 33), glm::vec4(0.0f));
}
