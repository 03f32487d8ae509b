#pragma once
// The pages machine panels share: a block's icon, the "Save/load config"
// page and the help page.
#include <string>

class Controller;
class Material;
class Page;
class Player;
class Widget;

class MachinePanelPages {
public:
    // The block's icon; the fallback where the block or its icon is missing.
    static Material& blockIcon(const std::string& blockName, Material& fallback);
    // Saving the machine's settings onto a memory chip and loading them.
    static Widget* configPanel(Player& player, const std::string& blockName, const std::string& statePath,
                               Material& icon, Controller& controller);
    // The panel above as a tab, or null while there is none to show.
    static Page* configPage(Player& player, const std::string& blockName, const std::string& statePath,
                            Material& icon, Controller& controller);
    // The machine's encyclopedia article as a tab, or null while there is none to show.
    static Page* helpPage(const std::string& article, const std::string& statePath);
};
