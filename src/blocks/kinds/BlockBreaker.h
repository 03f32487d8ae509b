#pragma once
// Breaks the block on the side opposite its output (meta bits 0-1) and puts
// the drops on the belt at the output; bits 2-4 are the machine's belt frame
// and running flag.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/SpriteBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MBlockBreaker;

class BlockBreaker : public SpriteBlock, public MachineBlockMixin<MBlockBreaker> {
public:
    explicit BlockBreaker(std::string id);

    bool canManuallyDig() override;
    // 32 names in meta order: "active"/"inactive" from bit 4, the side of bits
    // 0-1 and the frame of bits 2-3.
    static const std::vector<std::string>& getStateNames();
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
};

extern template class MachineBlockMixin<MBlockBreaker>;
