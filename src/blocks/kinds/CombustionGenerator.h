#pragma once
// Burns fuel into electric energy. Meta bits 0-1: the output face o (the
// front is o XOR 1); bit 2: burning, written by the machine.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/SpriteBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MCombustionGenerator;

class CombustionGenerator : public SpriteBlock, public MachineBlockMixin<MCombustionGenerator> {
public:
    explicit CombustionGenerator(std::string id);

    bool canManuallyDig() override;
    static std::vector<Sprite> makeSprites();
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
    glm::vec3 getLightColor(uint8_t meta) override;
    glm::ivec3 getLightOffset(uint8_t meta) override;
    Sound& getBackgroundSound(uint8_t meta) override;
};

extern template class MachineBlockMixin<MCombustionGenerator>;
