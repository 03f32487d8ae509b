#pragma once
// Controller of a 3 x 3 x 5 block of steel casing around a free core. Meta
// bits 2-3: the charge level shown.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/kinds/MultiBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MSubstation;

class Substation : public MultiBlock, public MachineBlockMixin<MSubstation> {
public:
    explicit Substation(std::string id);

    bool canManuallyDig() override;
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
};

extern template class MachineBlockMixin<MSubstation>;
