#pragma once
// The wall block of multi-block machines. The meta's low four bits are the
// connector kind (0 blank, 1 electric input, 2 electric output, 3 data,
// 4 fluid input, 5 fluid output), the high four bits the connector's face.
#include "blocks/SpriteBlock.h"

class Casing : public SpriteBlock {
public:
    static const char* const connectorNames[6];

    Casing(std::string name, std::string displayName, const std::string& material);

    // 96 states, one per meta; kinds 6 to 15 are empty states.
    static std::vector<Sprite> makeSprites(const std::string& material);

    bool canManuallyDig() override;
    // On a casing of a machine: with a screwdriver, the clicked face gets an
    // electric input, or the connector on it steps to the next kind (blank
    // after fluid output), in the machine's connector list, the meta and the
    // networks at once; without, the machine's own block is used.
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& color) override;

private:
    // Enters (withdraws) the connector of the meta as a port of its network,
    // leading to the machine.
    static void createPorts(LocalWorld& world, Position position, uint8_t meta, Position machinePos);
    static void removePorts(LocalWorld& world, Position position, uint8_t meta);
};
