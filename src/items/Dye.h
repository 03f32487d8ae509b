#pragma once
// Dyes and the dye colours that name dyed blocks. A dye used on glass,
// clay, bricks, planks or a wooden pole (or their slabs and stairs, or a
// dyed variant of them) replaces the block by the variant of its colour,
// keeping the meta value.
#include <string>
#include <unordered_map>
#include <vector>

#include "items/BasicItem.h"

class Dye : public BasicItem {
public:
    // The 26 dye colour names, in their fixed order.
    static const std::vector<std::string> colorNames;
    // Each colour name's display name ("darkGreen": "Dark Green").
    static const std::unordered_map<std::string, std::string> colorDisplayNames;

    Dye(std::string name, std::string color, std::string displayName, std::string icon);

    const std::string& getColor() const { return color; }
    // The block that dyeing the block of that name gives; the name itself
    // when this dye changes nothing.
    std::string getDyedBlockName(const std::string& blockName) const;

    void onUse(LocalWorld& world, IWorldActor& actor, ItemStack& stack, const glm::vec<3, cint<int>>& position,
               Side face) const override;

private:
    std::string color;
};
