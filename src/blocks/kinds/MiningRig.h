#pragma once
// Controller at the foot of one pillar of a 7 x 7 steel casing frame.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/kinds/MultiBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MMiningRig;

class MiningRig : public MultiBlock, public MachineBlockMixin<MMiningRig> {
public:
    explicit MiningRig(std::string id);

    bool canManuallyDig() override;
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
};

extern template class MachineBlockMixin<MMiningRig>;
