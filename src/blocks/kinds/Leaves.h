#pragma once
// Tree leaves; now and then they give a stick.
#include "blocks/BasicBlock.h"

class Leaves : public BasicBlock {
public:
    Leaves(std::string name, std::string displayName, const std::string& texture);

    void getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out) override;
    // "main:leaves" or a name ending with "Leaves".
    static bool isLeaves(const Block& block);
};
