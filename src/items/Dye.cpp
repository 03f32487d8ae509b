#include "items/Dye.h"

const std::vector<std::string> Dye::colorNames = {
    "blue",     "red",       "green",  "lime",    "darkGreen", "yellowGreen", "yellow",     "brown", "black",
    "magenta",  "cyan",      "lightRed", "lightYellow", "coral", "orange",    "darkYellow", "teal",  "darkBlue",
    "pink",     "darkPink",  "redOrange", "darkRed", "darkBrown", "violet",   "purple",     "white",
};

const std::unordered_map<std::string, std::string> Dye::colorDisplayNames = {
    {"blue", "Blue"},           {"red", "Red"},           {"green", "Green"},         {"lime", "Lime"},
    {"darkGreen", "Dark Green"}, {"yellowGreen", "Yellow-green"}, {"yellow", "Yellow"}, {"brown", "Brown"},
    {"black", "Black"},         {"magenta", "Magenta"},   {"cyan", "Cyan"},           {"lightRed", "Light Red"},
    {"lightYellow", "Light Yellow"}, {"coral", "Coral"},  {"orange", "Orange"},       {"darkYellow", "Dark Yellow"},
    {"teal", "Teal"},           {"darkBlue", "Dark Blue"}, {"pink", "Pink"},          {"darkPink", "Dark Pink"},
    {"redOrange", "Red-orange"}, {"darkRed", "Dark Red"}, {"darkBrown", "Dark Brown"}, {"violet", "Violet"},
    {"purple", "Purple"},       {"white", "White"},
};
