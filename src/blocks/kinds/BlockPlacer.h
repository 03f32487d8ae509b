#pragma once
// Places blocks from the stacks that reach it into the cell beyond its
// placing face (meta 0 to 3).
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/SpriteBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MBlockPlacer;

class BlockPlacer : public SpriteBlock, public MachineBlockMixin<MBlockPlacer> {
public:
    explicit BlockPlacer(std::string id);

    bool canManuallyDig() override;
    static std::vector<Sprite> makeSprites();
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
    // Only a screwdriver does something: the placing face turns.
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
};

extern template class MachineBlockMixin<MBlockPlacer>;
