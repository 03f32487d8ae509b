/*
 * Builds the casing structure around a processor's controller and derives light, sound and panel
 * from the meta and the machine type M. The sound is held by reference, so it must outlive the
 * block.
 */
#include "blocks/kinds/ItemProcessor.h"

#include "blocks/kinds/MachineBlockRules.h"
#include "core/Format.h"
#include "core/Sound.h"
#include "machines/MElectricFurnace.h"
#include "machines/MMacerator.h"

template <typename M>
ItemProcessor<M>::ItemProcessor(std::string id, std::string displayName, std::string name,
                                const std::string& casingMaterial, glm::vec3 lightColor, Sound& sound)
    : MultiBlock(std::move(id), std::move(displayName), {"off", "on"}),
      name(std::move(name)),
      lightColor(lightColor),
      sound(sound) {
    std::string casing = formatString("main:$+Casing", casingMaterial);
    // The two outer layers take 18 casings, the side walls 6 and the back 1. Of the 27 cells that
    // leaves two out: the controller at (0, 0, 0) and the free centre at (0, 1, 0).
    for (int x = -1; x <= 1; ++x)
        for (int y = 0; y <= 2; ++y) {
            structure.add(x, y, -1, casing);
            structure.add(x, y, 1, casing);
        }
    for (int y = 0; y <= 2; ++y) {
        structure.add(-1, y, 0, casing);
        structure.add(1, y, 0, casing);
    }
    structure.add(0, 2, 0, casing);
    withMetalSounds();
}

template <typename M>
bool ItemProcessor<M>::canManuallyDig() {
    return true;
}

template <typename M>
void ItemProcessor<M>::onInteract(LocalWorld& world, Player& player, Position position, Side, const RGBABytes&) {
    MachineBlockRules::openPanel(world, player, position,
                                 formatString("main:ItemProcessorController:$+", M::machineBlockName));
}

template <typename M>
glm::vec3 ItemProcessor<M>::getLightColor(uint8_t meta) {
    return (meta & 4) ? lightColor : glm::vec3(0);
}

template <typename M>
glm::ivec3 ItemProcessor<M>::getLightOffset(uint8_t meta) {
    // Moves the light from the middle of the block away from the structure: an into vector of (1,
    // 0, 0) gives (0, 4, 4).
    return glm::ivec3(4) - 4 * Structure::getIntoVector(meta & 3);
}

template <typename M>
Sound& ItemProcessor<M>::getBackgroundSound(uint8_t meta) {
    return (meta & 4) ? sound : Sound::NONE;
}

template class MachineBlockMixin<MElectricFurnace>;
template class MachineBlockMixin<MMacerator>;
// The member templates are defined in this source file, so a further machine type needs its own
// instantiation here.
template class ItemProcessor<MElectricFurnace>;
template class ItemProcessor<MMacerator>;
