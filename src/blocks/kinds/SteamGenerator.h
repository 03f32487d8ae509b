#pragma once
// Burns fuel into steam. Meta bits 0-1: the output side (the firebox front is
// the opposite side); bit 2: on, written by the machine.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/SpriteBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MSteamGenerator;

class SteamGenerator : public SpriteBlock, public MachineBlockMixin<MSteamGenerator> {
public:
    explicit SteamGenerator(std::string id);

    bool canManuallyDig() override;
    static std::vector<Sprite> makeSprites();
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
    glm::vec3 getLightColor(uint8_t meta) override;
    float getLightVariance(uint8_t meta) override;
    glm::ivec3 getLightOffset(uint8_t meta) override;
    Sound& getBackgroundSound(uint8_t meta) override;
};

extern template class MachineBlockMixin<MSteamGenerator>;
