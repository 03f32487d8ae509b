#pragma once
// A hand crank: every right click charges its machine and turns the crank a
// quarter turn (meta 0 to 3: West, North, East, South).
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/SpriteBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MDynamo;

class Dynamo : public SpriteBlock, public MachineBlockMixin<MDynamo> {
public:
    explicit Dynamo(std::string id);

    bool canManuallyDig() override;
    static std::vector<Sprite> makeSprites();
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
};

extern template class MachineBlockMixin<MDynamo>;
