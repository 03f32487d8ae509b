#pragma once
// Dyes and the dye colours that name dyed blocks.
#include <string>
#include <unordered_map>
#include <vector>

class Dye {
public:
    // The 26 dye colour names, in their fixed order.
    static const std::vector<std::string> colorNames;
    // Each colour name's display name ("darkGreen": "Dark Green").
    static const std::unordered_map<std::string, std::string> colorDisplayNames;
};
