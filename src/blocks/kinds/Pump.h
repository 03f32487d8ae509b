#pragma once
// Pumps fluid from its input side (meta m gives the side (m + 4) mod 6) to
// the opposite side.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/SpriteBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MPump;

class Pump : public SpriteBlock, public MachineBlockMixin<MPump> {
public:
    explicit Pump(std::string id);

    bool canManuallyDig() override;
    static std::vector<Sprite> makeSprites();
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
};

extern template class MachineBlockMixin<MPump>;
