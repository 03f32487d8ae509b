#pragma once
// Parts several machine panels share: a machine block's icon, and the
// pages and widgets that come from the in-game panels (the "Save/load
// config" page, the help page, the compost view).
//
// PENDING: the configuration panel, the help tab and the compost view are
// not in this tree yet; until they are, configPage and helpPage give no
// page (a tab list skips it) and compostView an empty space of the view's
// size. These three functions are the only places that change when they land.
#include <list>
#include <string>

#include "machines/MCompostBin.h"

class Controller;
class Material;
class Page;
class Player;
class Widget;

class MachinePanelParts {
public:
    // The icon of the block of that name; an empty icon for a block without one.
    static Material& blockIcon(const std::string& blockName);
    // The "Save/load config" page: saving the machine's settings onto a
    // memory chip on the cursor and loading them back.
    static Page* configPage(Player& player, const std::string& blockName, const std::string& statePath,
                            Material& icon, Controller& controller);
    // The help page with the encyclopedia article.
    static Page* helpPage(const std::string& article, const std::string& statePath);
    // The cells of a compost bin, bottom up.
    static Widget* compostView(const std::list<MCompostBin::CompostCell>& cells);
};
