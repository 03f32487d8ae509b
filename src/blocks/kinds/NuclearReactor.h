#pragma once
// Controller of a hollow 7 x 7 x 7 shell of lead casing, in the middle of its
// front wall. Meta bit 2: reacting; bit 3: meltdown.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/kinds/MultiBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MNuclearReactor;

class NuclearReactor : public MultiBlock, public MachineBlockMixin<MNuclearReactor> {
public:
    explicit NuclearReactor(std::string id);

    bool canManuallyDig() override;
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
    glm::vec3 getLightColor(uint8_t meta) override;
    glm::ivec3 getLightOffset(uint8_t meta) override;
    Sound& getBackgroundSound(uint8_t meta) override;
};

extern template class MachineBlockMixin<MNuclearReactor>;
