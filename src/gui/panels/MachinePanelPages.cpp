#include "gui/panels/MachinePanelPages.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "gui/Panel.h"

Material& MachinePanelPages::blockIcon(const std::string& blockName, Material& fallback) {
    if (!blockRegistry.isValidBlock(blockName)) return fallback;
    const std::shared_ptr<Material>& icon = blockRegistry.getBlockByName(blockName).getIcon();
    return icon ? *icon : fallback;
}

// The configuration and help widgets are not part of the toolkit yet: an
// empty panel and no tabs stand in for them.
Widget* MachinePanelPages::configPanel(Player&, const std::string&, const std::string&, Material&, Controller&) {
    return new Panel(glm::ivec2(0, 0), glm::vec4(0.0f));
}

Page* MachinePanelPages::configPage(Player&, const std::string&, const std::string&, Material&, Controller&) {
    return nullptr;
}

Page* MachinePanelPages::helpPage(const std::string&, const std::string&) { return nullptr; }
