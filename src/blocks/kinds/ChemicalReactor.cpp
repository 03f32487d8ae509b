/*
 * Registers the casing shell in the constructor and lets meta bit 2 switch the red light and the
 * working sound. Offsets are relative to the controller at (0, 0, 0), with y running into the
 * machine and z up.
 */
#include "blocks/kinds/ChemicalReactor.h"

#include "blocks/kinds/MachineBlockRules.h"
#include "core/Sound.h"
#include "machines/MChemicalReactor.h"

template class MachineBlockMixin<MChemicalReactor>;

ChemicalReactor::ChemicalReactor(std::string id) : MultiBlock(std::move(id), "Chemical reactor", {"cold", "hot"}) {
    // Floor and ceiling take 25 casings each; the loops below add the walls of the three layers
    // between.
    for (int x = -2; x <= 2; ++x)
        for (int y = 0; y <= 4; ++y) {
            structure.add(x, y, -2, "main:tinCasing");
            structure.add(x, y, 2, "main:tinCasing");
        }
    for (int z = -1; z <= 1; ++z) {
        for (int y = 0; y <= 4; ++y) {
            structure.add(-2, y, z, "main:tinCasing");
            structure.add(2, y, z, "main:tinCasing");
        }
        for (int x = -1; x <= 1; ++x) {
            structure.add(x, 4, z, "main:tinCasing");
            // The front wall skips the controller's own cell.
            if (x != 0 || z != 0) structure.add(x, 0, z, "main:tinCasing");
        }
    }
    withMetalSounds();
}

bool ChemicalReactor::canManuallyDig() { return true; }

void ChemicalReactor::onInteract(LocalWorld& world, Player& player, Position position, Side, const RGBABytes&) {
    MachineBlockRules::openPanel(world, player, position, "main:ChemicalReactorController");
}

glm::vec3 ChemicalReactor::getLightColor(uint8_t meta) {
    return (meta & 4) ? glm::vec3(1.0f, 0.1f, 0.1f) : glm::vec3(0);
}

// With an into vector of (0, 1, 0) the light sits at (4, 0, 4), the middle of the front face.
glm::ivec3 ChemicalReactor::getLightOffset(uint8_t meta) { return glm::ivec3(4) - 4 * Structure::getIntoVector(meta & 3); }

Sound& ChemicalReactor::getBackgroundSound(uint8_t meta) { return (meta & 4) ? Sound::chemicalReactor : Sound::NONE; }
