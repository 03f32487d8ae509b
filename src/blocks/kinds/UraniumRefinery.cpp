/*
 * Describes the refinery hall cell by cell relative to its controller and derives light, sound and
 * clean-up from the controller's meta. Bits 0 and 1 give the direction into the hall, bit 2
 * whether it runs. The 104 cells added here and the controller fill the whole 5 x 7 x 3 box.
 */
#include "blocks/kinds/UraniumRefinery.h"

#include "World/LocalWorld.h"
#include "blocks/kinds/MachineBlockRules.h"
#include "core/Sound.h"
#include "machines/MUraniumRefinery.h"

template class MachineBlockMixin<MUraniumRefinery>;

UraniumRefinery::UraniumRefinery(std::string id) : MultiBlock(std::move(id), "Uranium refinery", {"off", "on"}) {
    // The floor is a full lead layer one below the controller.
    for (int x = -2; x <= 2; ++x)
        for (int y = 0; y <= 6; ++y) structure.add(x, y, -1, "main:leadCasing");
    for (int z = 0; z <= 1; ++z) {
        for (int y = 0; y <= 6; ++y) {
            structure.add(-2, y, z, "main:leadCasing");
            structure.add(2, y, z, "main:leadCasing");
        }
        for (int x = -1; x <= 1; ++x) {
            structure.add(x, 6, z, "main:leadCasing");
            // The origin is left out because the controller itself stands there.
            if (x != 0 || z != 0) structure.add(x, 0, z, "main:leadCasing");
        }
    }
    for (int y = 1; y <= 5; ++y) {
        structure.add(-1, y, 0, "main:steelCasing");
        structure.add(1, y, 0, "main:steelCasing");
    }
    // These two close the ends of the centrifuge row, so steel surrounds it on all four horizontal
    // sides.
    structure.add(0, 5, 0, "main:steelCasing");
    structure.add(0, 1, 0, "main:steelCasing");
    for (int y = 2; y <= 4; ++y) structure.add(0, y, 0, "main:centrifuge");
    // Glass covers the 3 x 5 inner area of the top layer, inside the lead rim.
    for (int x = -1; x <= 1; ++x)
        for (int y = 1; y <= 5; ++y) structure.add(x, y, 1, "main:temperedGlass");
    withMetalSounds();
}

bool UraniumRefinery::canManuallyDig() { return true; }

void UraniumRefinery::onInteract(LocalWorld& world, Player& player, Position position, Side, const RGBABytes&) {
    MachineBlockRules::openPanel(world, player, position, "main:UraniumRefineryController");
}

glm::vec3 UraniumRefinery::getLightColor(uint8_t meta) {
    return (meta & 4) ? glm::vec3(0.1f, 1.0f, 0.1f) : glm::vec3(0);
}

// Going back from the cell's middle against the inward direction lands on the outer face: inwards
// along +y gives (4, 0, 4).
glm::ivec3 UraniumRefinery::getLightOffset(uint8_t meta) { return glm::ivec3(4) - 4 * Structure::getIntoVector(meta & 3); }

Sound& UraniumRefinery::getBackgroundSound(uint8_t meta) { return (meta & 4) ? Sound::uraniumRefinery : Sound::NONE; }

void UraniumRefinery::onRemoved(LocalWorld& world, Chunk&, Position position, uint8_t oldMeta) {
    glm::ivec3 into = Structure::getIntoVector(oldMeta & 3);
    // Steps 2 to 4 inwards are the cells where the constructor puts the centrifuges (y 2 to 4), so
    // both ranges must change together.
    for (int k = 2; k <= 4; ++k)
        MachineBlockRules::setMeta(world, {position.x + k * into.x, position.y + k * into.y, position.z + k * into.z}, 0,
                                   false);
}
