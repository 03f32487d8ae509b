#pragma once
// Routes the items arriving at its input side (meta 0 to 3) to its output
// belts by the rules of its panel.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/SpriteBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MBeltJunction;

class BeltJunction : public SpriteBlock, public MachineBlockMixin<MBeltJunction> {
public:
    explicit BeltJunction(std::string id);

    bool canManuallyDig() override;
    static std::vector<Sprite> makeSprites();
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
};

extern template class MachineBlockMixin<MBeltJunction>;
