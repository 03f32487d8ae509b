#pragma once
// Eaten from the hand into the player's stomach, where it lasts
// `feedingSteps`; the compost bin turns it into compost over
// `decompositionSteps`.
#include <cstdint>
#include <string>

#include "items/BasicItem.h"

class Food : public BasicItem {
public:
    Food(std::string name, std::string displayName, std::string icon, uint32_t feedingSteps,
         uint64_t decompositionSteps);

    uint32_t getFeedingSteps() const { return feedingSteps; }
    uint64_t getDecompositionSteps() const { return decompositionSteps; }

    // A player with room in the stomach eats one item.
    void onUse(LocalWorld& world, IWorldActor& actor, ItemStack& stack, const glm::vec<3, cint<int>>& position,
               Side face) const override;

private:
    uint32_t feedingSteps;
    uint64_t decompositionSteps;
};
