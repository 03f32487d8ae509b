#pragma once
// Puts fluid into the world at its output side (meta, a Side 0 to 5).
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/SpriteBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MFluidDispenser;

class FluidDispenser : public SpriteBlock, public MachineBlockMixin<MFluidDispenser> {
public:
    explicit FluidDispenser(std::string id);

    bool canManuallyDig() override;
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
};

extern template class MachineBlockMixin<MFluidDispenser>;
