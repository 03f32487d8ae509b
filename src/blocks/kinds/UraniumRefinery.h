#pragma once
// Controller of a lead-cased hall 5 wide, 7 deep and 3 high holding three
// centrifuges in a row. Meta bit 2: on.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/kinds/MultiBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MUraniumRefinery;

class UraniumRefinery : public MultiBlock, public MachineBlockMixin<MUraniumRefinery> {
public:
    explicit UraniumRefinery(std::string id);

    bool canManuallyDig() override;
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
    glm::vec3 getLightColor(uint8_t meta) override;
    glm::ivec3 getLightOffset(uint8_t meta) override;
    Sound& getBackgroundSound(uint8_t meta) override;
    // The three centrifuges return to rest.
    void onRemoved(LocalWorld& world, Chunk& chunk, Position position, uint8_t oldMeta) override;
};

extern template class MachineBlockMixin<MUraniumRefinery>;
