/*
 * Builds four horizontal states for the refinery and leaves placement and clicks to the shared
 * machine rules. Placement and the screwdriver both yield meta 0 to 3, matching the four states.
 */
#include "blocks/kinds/OilRefinery.h"

#include "blocks/BasicBlock.h"
#include "blocks/kinds/MachineBlockRules.h"
#include "core/Format.h"
#include "machines/MOilRefinery.h"

template class MachineBlockMixin<MOilRefinery>;

OilRefinery::OilRefinery(std::string id)
    : SpriteBlock(std::move(id), "Oil Refinery", 30, "oilRefinery/side", makeSprites()) {
    withMetalSounds();
}

std::vector<SpriteBlock::Sprite> OilRefinery::makeSprites() {
    std::vector<Sprite> sprites;
    for (int m = 0; m < 4; ++m) {
        Sprite sprite;
        sprite.faceTextures.fill("oilRefinery/side");
        sprite.faceTextures[Side::Bottom.asNumber()] = "oilRefinery/electricInput";
        sprite.faceTextures[Side::Top.asNumber()] = "oilRefinery/top";
        // These two writes replace the plain sides set by the fill. With m = 2 the input is on
        // face 2 and the output on face 3; m never reaches the top or bottom.
        sprite.faceTextures[m] = "oilRefinery/input";
        sprite.faceTextures[m ^ 1] = "oilRefinery/output";
        sprite.boxes = {BasicBlock::fullBox};
        sprite.name = formatString("input$+", m);
        sprites.push_back(std::move(sprite));
    }
    return sprites;
}

bool OilRefinery::canManuallyDig() { return true; }

bool OilRefinery::canPlace(LocalWorld&, IWorldActor& actor, Position, Side, uint8_t& meta) {
    return MachineBlockRules::placeFacingActor(actor, meta);
}

void OilRefinery::onInteract(LocalWorld& world, Player& player, Position position, Side, const RGBABytes&) {
    // The achievement comes with the panel path, so a click that turns the block does not grant
    // it.
    MachineBlockRules::interact(world, player, position, MachineBlockRules::Turn::FourSidesDropBits,
                                "main:OilRefineryController", "main:FossilFuels", 0);
}
