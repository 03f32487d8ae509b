#include "items/Dye.h"

const std::vector<std::string> Dye::colorNames = {
    "blue",     "red",       "green",  "lime",    "darkGreen", "yellowGreen", "yellow",     "brown", "black",
    "magenta",  "cyan",      "lightRed", "lightYellow", "coral", "orange",    "darkYellow", "teal",  "darkBlue",
    "pink",     "darkPink",  "redOrange", "darkRed", "darkBrown", "violet",   "purple",     "white",
};
