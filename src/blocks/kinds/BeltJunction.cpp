/*
 * A full cube with four looks, one for each horizontal input side. The constructor hands the list
 * from makeSprites to SpriteBlock, which picks a look by meta, while placement and use are passed
 * on to MachineBlockRules.
 */
#include "blocks/kinds/BeltJunction.h"

#include "blocks/BasicBlock.h"
#include "blocks/kinds/MachineBlockRules.h"
#include "core/Format.h"
#include "machines/MBeltJunction.h"

template class MachineBlockMixin<MBeltJunction>;

BeltJunction::BeltJunction(std::string id)
    : SpriteBlock(std::move(id), "Belt Junction", 90.0f, "beltJunction/icon", makeSprites()) {
    withMetalSounds();
}

std::vector<SpriteBlock::Sprite> BeltJunction::makeSprites() {
    std::vector<Sprite> sprites;
    for (int s = 0; s < 4; ++s) {
        Sprite sprite;
        // In Side order the odd faces, east and north, are the positive ones. All four get an
        // output texture first; the input and its opposite then replace two of them.
        for (int face = 0; face < 4; ++face)
            sprite.faceTextures[face] = (face & 1) ? "beltJunction/outputPos" : "beltJunction/outputNeg";
        sprite.faceTextures[s] = "beltJunction/input";
        // Flipping the lowest bit gives the opposite side: input 2, south, makes 3, north, the
        // default output.
        sprite.faceTextures[s ^ 1] = "beltJunction/outputDefault";
        sprite.faceTextures[Side::Bottom.asNumber()] = "beltJunction/data";
        sprite.faceTextures[Side::Top.asNumber()] = formatString("beltJunction/top/$+", s);
        sprite.boxes = {BasicBlock::fullBox};
        sprite.name = formatString("input$+", s);
        sprites.push_back(std::move(sprite));
    }
    return sprites;
}

bool BeltJunction::canManuallyDig() { return true; }

bool BeltJunction::canPlace(LocalWorld&, IWorldActor& actor, Position, Side, uint8_t& meta) {
    return MachineBlockRules::placeFacingActor(actor, meta);
}

void BeltJunction::onInteract(LocalWorld& world, Player& player, Position position, Side, const RGBABytes&) {
    MachineBlockRules::interact(world, player, position, MachineBlockRules::Turn::FourSidesDropBits,
                                "main:BeltJunctionController");
}
