/*
 * Joins a plain textured block with the machine mixin for MCrate, adding its own handling of use.
 */
#pragma once
// A wooden item store.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/BasicBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MCrate;

class Crate : public BasicBlock, public MachineBlockMixin<MCrate> {
public:
    explicit Crate(std::string id);

    bool canManuallyDig() override;
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
};

// Files that include this leave the mixin's members to Crate.cpp.
extern template class MachineBlockMixin<MCrate>;
