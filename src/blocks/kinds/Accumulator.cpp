/*
 * A cube with six looks, one for each side its input can face. The meta ties the parts together:
 * placement and turning go through MachineBlockRules, and the meta then selects the sprite at that
 * index from makeSprites.
 */
#include "blocks/kinds/Accumulator.h"

#include "blocks/BasicBlock.h"
#include "blocks/kinds/MachineBlockRules.h"
#include "core/Format.h"
#include "machines/MAccumulator.h"

template class MachineBlockMixin<MAccumulator>;

Accumulator::Accumulator(std::string id)
    : SpriteBlock(std::move(id), "Accumulator", 30, "accumulatorOutput", makeSprites()) {
    withMetalSounds();
}

std::vector<SpriteBlock::Sprite> Accumulator::makeSprites() {
    std::vector<Sprite> sprites;
    // The order must stay that of Side, since the index is the meta. State 2 has the input texture
    // on face 2, south, and the output texture on the other five.
    for (int i = 0; i < 6; ++i) {
        Sprite sprite;
        sprite.faceTextures.fill("accumulator/output");
        sprite.faceTextures[i] = "accumulator/input";
        sprite.boxes = {BasicBlock::fullBox};
        sprite.name = formatString("input$+", Side(i).name());
        sprites.push_back(std::move(sprite));
    }
    return sprites;
}

bool Accumulator::canManuallyDig() { return true; }

bool Accumulator::canPlace(LocalWorld&, IWorldActor& actor, Position, Side, uint8_t& meta) {
    return MachineBlockRules::placeFacingActor(actor, meta);
}

void Accumulator::onInteract(LocalWorld& world, Player& player, Position position, Side, const RGBABytes&) {
    MachineBlockRules::interact(world, player, position, MachineBlockRules::Turn::SixFaces,
                                "main:AccumulatorController", "main:Electronics", 18);
}
