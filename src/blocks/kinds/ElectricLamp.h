#pragma once
// A coloured light. Meta bits 0-2: the colour (bit 0 red, bit 1 green, bit 2
// blue); bit 3: on, written by the machine while powered.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/SpriteBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MElectricLamp;

class ElectricLamp : public SpriteBlock, public MachineBlockMixin<MElectricLamp> {
public:
    explicit ElectricLamp(std::string id);

    bool canManuallyDig() override;
    static std::vector<Sprite> makeSprites();
    // The colour name of the three colour bits (0 and 1 are both red).
    static const char* colorName(int color);
    // White and dark.
    void onPlaced(LocalWorld& world, Chunk& chunk, Position position) override;
    // A screwdriver steps the colour and grants the achievement.
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
    glm::vec3 getLightColor(uint8_t meta) override;
};

extern template class MachineBlockMixin<MElectricLamp>;
