#pragma once
// Controller of a 3 x 3 x 3 cube of casing of one material with a free
// centre: the electric furnace over MElectricFurnace, the macerator over
// MMacerator. Meta bit 2: on; only then it gives its light and sound.
#include <string>
#include <glm/vec3.hpp>

#include "blocks/kinds/MachineBlockMixin.h"
#include "blocks/kinds/MultiBlock.h"

class MElectricFurnace;
class MMacerator;

template <typename M>
class ItemProcessor : public MultiBlock, public MachineBlockMixin<M> {
public:
    // The panel is the one registered for the machine's block name; the
    // structure is built of "main:<casingMaterial>Casing".
    ItemProcessor(std::string id, std::string displayName, std::string name, const std::string& casingMaterial,
                  glm::vec3 lightColor, Sound& sound);

    bool canManuallyDig() override;
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
    glm::vec3 getLightColor(uint8_t meta) override;
    glm::ivec3 getLightOffset(uint8_t meta) override;
    Sound& getBackgroundSound(uint8_t meta) override;

    const std::string& getPanelName() const { return name; }

private:
    std::string name;
    glm::vec3 lightColor;
    Sound& sound;
};

extern template class MachineBlockMixin<MElectricFurnace>;
extern template class MachineBlockMixin<MMacerator>;
extern template class ItemProcessor<MElectricFurnace>;
extern template class ItemProcessor<MMacerator>;
