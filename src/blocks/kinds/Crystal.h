#pragma once
// A glowing crystal growing from one face of its cell: the meta (0 to 5) is
// the side it grows from. Broken, it gives the named item (or, without an
// item of that name, the block of that name), or itself when none is named.
#include "blocks/SpriteBlock.h"

class Crystal : public SpriteBlock {
public:
    Crystal(std::string name, std::string displayName, const std::string& texture, float red, float green, float blue,
            std::string harvestedName);

    glm::vec3 getLightColor(uint8_t meta) override;
    void getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out) override;

    const std::string& getHarvestedName() const { return harvestedName; }

private:
    glm::vec3 lightColor;
    std::string harvestedName;
};
