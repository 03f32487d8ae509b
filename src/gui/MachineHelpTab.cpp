/*
 * Assembles the page from a shared icon, a fixed title and a newly allocated article view, which
 * the page then owns.
 */
#include "gui/MachineHelpTab.h"

#include "ingame/EncyclopediaView.h"
#include "render/Material.h"

MachineHelpTab::MachineHelpTab(const std::string& articleName, const std::string& stateKey)
    : Page(Material::encyclopediaIcon, "Help", new EncyclopediaView(200, articleName, stateKey)) {}
