/*
 * Builds one sprite state for each horizontal facing of a machine block and hands placement and
 * screwdriver turns to the shared machine rules. The meta is the placing side's number and also
 * the index of the state, so the two orders must stay the same.
 */
#include "blocks/kinds/BlockPlacer.h"

#include "blocks/BasicBlock.h"
#include "blocks/kinds/MachineBlockRules.h"
#include "core/Format.h"
#include "machines/MBlockPlacer.h"

template class MachineBlockMixin<MBlockPlacer>;

BlockPlacer::BlockPlacer(std::string id)
    : SpriteBlock(std::move(id), "Block Placer", 60, "blockPlacer/icon", makeSprites()) {
    withMetalSounds();
}

std::vector<SpriteBlock::Sprite> BlockPlacer::makeSprites() {
    std::vector<Sprite> sprites;
    for (int i = 0; i < 4; ++i) {
        Sprite sprite;
        sprite.faceTextures.fill("blockPlacer/side");
        sprite.faceTextures[Side::Bottom.asNumber()] = "blockPlacer/bottom";
        sprite.faceTextures[Side::Top.asNumber()] = "blockPlacer/top";
        // Set after the fill so that it replaces the plain side: state 1 gets the placing texture
        // on side 1 and the name "placingEast".
        sprite.faceTextures[i] = "blockPlacer/placing";
        sprite.boxes = {BasicBlock::fullBox};
        sprite.name = formatString("placing$+", Side(i).name());
        sprites.push_back(std::move(sprite));
    }
    return sprites;
}

bool BlockPlacer::canManuallyDig() { return true; }

bool BlockPlacer::canPlace(LocalWorld&, IWorldActor& actor, Position, Side, uint8_t& meta) {
    return MachineBlockRules::placeFacingAway(actor, meta);
}

void BlockPlacer::onInteract(LocalWorld& world, Player& player, Position position, Side, const RGBABytes&) {
    MachineBlockRules::tryScrewdriver(world, player, position, MachineBlockRules::Turn::FourSidesDropBits);
}
