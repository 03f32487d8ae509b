#pragma once
// Reads data at its input face (meta, a Side 0 to 5) and writes data at the
// opposite face.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/SpriteBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MLogicBox;

class LogicBox : public SpriteBlock, public MachineBlockMixin<MLogicBox> {
public:
    explicit LogicBox(std::string id);

    bool canManuallyDig() override;
    static std::vector<Sprite> makeSprites();
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
};

extern template class MachineBlockMixin<MLogicBox>;
