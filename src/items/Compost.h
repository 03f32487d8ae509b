#pragma once
// Raises the nutrition of poor farmland (0 or 1) by one step.
#include <string>

#include "items/BasicItem.h"

class Compost : public BasicItem {
public:
    explicit Compost(std::string name);
    void onUse(LocalWorld& world, IWorldActor& actor, ItemStack& stack, const glm::vec<3, cint<int>>& position,
               Side face) const override;
};
