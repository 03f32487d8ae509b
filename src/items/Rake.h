#pragma once
// Turns dirt or grass with air above it into farmland whose rows run along
// the axis the actor faces; never used up.
#include <string>

#include "items/BasicItem.h"

class Rake : public BasicItem {
public:
    explicit Rake(std::string name);
    void onUse(LocalWorld& world, IWorldActor& actor, ItemStack& stack, const glm::vec<3, cint<int>>& position,
               Side face) const override;
};
