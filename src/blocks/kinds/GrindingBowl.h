#pragma once
// Grinds items by hand; the lower half of a block.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/BasicBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MGrindingBowl;

class GrindingBowl : public BasicBlock, public MachineBlockMixin<MGrindingBowl> {
public:
    explicit GrindingBowl(std::string id);

    bool canManuallyDig() override;
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
};

extern template class MachineBlockMixin<MGrindingBowl>;
