#pragma once
// Turns plant matter into compost; its look comes from its sprite directory
// or design script.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/BasicBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MCompostBin;

class CompostBin : public BasicBlock, public MachineBlockMixin<MCompostBin> {
public:
    explicit CompostBin(std::string id);

    bool canManuallyDig() override;
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
};

extern template class MachineBlockMixin<MCompostBin>;
