#pragma once
// Dyes and the dye colours that name dyed blocks.
#include <string>
#include <vector>

class Dye {
public:
    // The 26 dye colour names, in their fixed order.
    static const std::vector<std::string> colorNames;
};
