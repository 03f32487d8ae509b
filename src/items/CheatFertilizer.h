#pragma once
// Sets farmland to the highest nutrition at once; never used up.
#include <string>

#include "items/BasicItem.h"

class CheatFertilizer : public BasicItem {
public:
    explicit CheatFertilizer(std::string name);
    void onUse(LocalWorld& world, IWorldActor& actor, ItemStack& stack, const glm::vec<3, cint<int>>& position,
               Side face) const override;
};
