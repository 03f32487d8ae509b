/*
 * Builds a block with one state for each of six input faces and passes placement and clicks to the
 * shared machine rules. Placement picks a horizontal face; the screwdriver steps through all six.
 */
#include "blocks/kinds/LogicBox.h"

#include "blocks/BasicBlock.h"
#include "blocks/kinds/MachineBlockRules.h"
#include "core/Format.h"
#include "machines/MLogicBox.h"

template class MachineBlockMixin<MLogicBox>;

LogicBox::LogicBox(std::string id) : SpriteBlock(std::move(id), "Logic Box", 90, "logicBox/side", makeSprites()) {
    withMetalSounds();
}

std::vector<SpriteBlock::Sprite> LogicBox::makeSprites() {
    std::vector<Sprite> sprites;
    for (int i = 0; i < 6; ++i) {
        Sprite sprite;
        sprite.faceTextures.fill("logicBox/side");
        sprite.faceTextures[i] = "logicBox/dataInput";
        // Sides are numbered in opposite pairs, so XOR 1 gives the far face: input 2 puts the
        // output on 3, and the state is named "output3".
        sprite.faceTextures[i ^ 1] = "logicBox/dataOutput";
        sprite.boxes = {BasicBlock::fullBox};
        sprite.name = formatString("output$+", i ^ 1);
        sprites.push_back(std::move(sprite));
    }
    return sprites;
}

bool LogicBox::canManuallyDig() { return true; }

bool LogicBox::canPlace(LocalWorld&, IWorldActor& actor, Position, Side, uint8_t& meta) {
    return MachineBlockRules::placeFacingActor(actor, meta);
}

void LogicBox::onInteract(LocalWorld& world, Player& player, Position position, Side, const RGBABytes&) {
    MachineBlockRules::interact(world, player, position, MachineBlockRules::Turn::SixFaces, "main:LogicBoxController");
}
