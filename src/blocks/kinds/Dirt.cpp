/*
 * Spreads grass onto dirt through delayed signals. Placement and neighbour updates both restart
 * one timer, and its signal leads to checkForGrass. A check that finds an opaque cover or no grass
 * schedules nothing, so the dirt then waits for another update.
 */
#include "blocks/kinds/Dirt.h"

#include "World/LocalWorld.h"
#include "core/Sound.h"

Dirt::Dirt(std::string name) : BasicBlock(std::move(name), "Dirt", 90, "dirt") {
    withDustSounds();
    digManually(Sound::dirtDigging);
}

bool Dirt::canManuallyDig() {
    return true;
}

Sound& Dirt::getManualDiggingSound() {
    return Sound::dirtDigging;
}

void Dirt::onPlaced(LocalWorld& world, Chunk&, Position position) {
    scheduleGrassCheck(world, position);
}

void Dirt::onNeighborUpdated(LocalWorld& world, Position position, Side) {
    scheduleGrassCheck(world, position);
}

void Dirt::onSignal(LocalWorld& world, Position position, uint32_t code) {
    if (code == grassCheckCode) checkForGrass(world, position);
    else Block::onSignal(world, position, code);
}

void Dirt::scheduleGrassCheck(LocalWorld& world, Position position) {
    // Cancelling first keeps repeated updates from piling up checks; each update also restarts the
    // wait.
    world.cancelSignals(position);
    world.sendSignal(position, grassCheckCode, static_cast<int>(world.generateRandom() % 64800) + 21600);
}

void Dirt::checkForGrass(LocalWorld& world, Position position) {
    Block* above = world.getBlockAt(position + Side::Top.out());
    // A cell that cannot be read settles nothing, so the check runs again one step later.
    if (!above) {
        world.sendSignal(position, grassCheckCode, 1);
        return;
    }
    if (above->isFullyOpaque()) return;
    for (Side side : {Side::West, Side::South, Side::North, Side::East}) {
        Block* neighbor = world.getBlockAt(position + side.out());
        // Grass on a side earlier in the list has already won before an unreadable later side can
        // cause a retry.
        if (!neighbor) {
            world.sendSignal(position, grassCheckCode, 1);
            return;
        }
        if (neighbor->getName() == "main:grass") {
            world.setBlockAt(position, "main:grass", 0, true);
            return;
        }
    }
}
