/*
 * Defines the reactor's lead shell for the multi-block base and derives light and sound from its
 * meta. Bits 0-1 give the orientation, and the status bits above choose the effects.
 */
#include "blocks/kinds/NuclearReactor.h"

#include "blocks/kinds/MachineBlockRules.h"
#include "core/Sound.h"
#include "machines/MNuclearReactor.h"

template class MachineBlockMixin<MNuclearReactor>;

NuclearReactor::NuclearReactor(std::string id)
    : MultiBlock(std::move(id), "Nuclear reactor", {"dormant", "reacting"}) {
    for (int x = -3; x <= 3; ++x)
        for (int y = 0; y <= 6; ++y) {
            structure.add(x, y, -3, "main:leadCasing");
            structure.add(x, y, 3, "main:leadCasing");
        }
    for (int z = -2; z <= 2; ++z) {
        for (int y = 0; y <= 6; ++y) {
            structure.add(-3, y, z, "main:leadCasing");
            structure.add(3, y, z, "main:leadCasing");
        }
        for (int x = -2; x <= 2; ++x) {
            structure.add(x, 6, z, "main:leadCasing");
            // The controller fills the middle of the front wall, so that cell is left out. The
            // shell has 7^3 - 5^3 - 1 = 217 parts, each listed once.
            if (x != 0 || z != 0) structure.add(x, 0, z, "main:leadCasing");
        }
    }
    withMetalSounds();
}

bool NuclearReactor::canManuallyDig() { return true; }

void NuclearReactor::onInteract(LocalWorld& world, Player& player, Position position, Side, const RGBABytes&) {
    MachineBlockRules::openPanel(world, player, position, "main:NuclearReactorController");
}

glm::vec3 NuclearReactor::getLightColor(uint8_t meta) {
    return (meta & 4) ? glm::vec3(0.1f, 0.5f, 1.0f) : glm::vec3(0);
}

// Moves the light from the middle to the face opposite the into vector, outside the shell:
// orientation 0 gives (4, 0, 4).
glm::ivec3 NuclearReactor::getLightOffset(uint8_t meta) { return glm::ivec3(4) - 4 * Structure::getIntoVector(meta & 3); }

Sound& NuclearReactor::getBackgroundSound(uint8_t meta) {
    // Tested first, so meltdown wins when both status bits are set.
    if (meta & 8) return Sound::meltdown;
    return (meta & 4) ? Sound::nuclearReactor : Sound::NONE;
}
