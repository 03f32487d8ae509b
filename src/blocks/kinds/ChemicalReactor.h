#pragma once
// Controller of a hollow 5 x 5 x 5 shell of tin casing, in the middle of its
// front wall. Meta bit 2: hot.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/kinds/MultiBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MChemicalReactor;

class ChemicalReactor : public MultiBlock, public MachineBlockMixin<MChemicalReactor> {
public:
    explicit ChemicalReactor(std::string id);

    bool canManuallyDig() override;
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
    glm::vec3 getLightColor(uint8_t meta) override;
    glm::ivec3 getLightOffset(uint8_t meta) override;
    Sound& getBackgroundSound(uint8_t meta) override;
};

extern template class MachineBlockMixin<MChemicalReactor>;
