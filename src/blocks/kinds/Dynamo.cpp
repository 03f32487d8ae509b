/*
 * Draws a crank in four positions and, on each interaction, charges the machine in the cell and
 * then moves the crank on. The meta is the sprite index, so turning the crank only means writing a
 * new meta.
 */
#include "blocks/kinds/Dynamo.h"

#include "World/LocalWorld.h"
#include "blocks/BasicBlock.h"
#include "blocks/kinds/MachineBlockRules.h"
#include "machines/MDynamo.h"

// The header declares this instantiation extern; it is made here, where MDynamo is a complete
// type.
template class MachineBlockMixin<MDynamo>;

Dynamo::Dynamo(std::string id) : SpriteBlock(std::move(id), "Dynamo", 60, "dynamo/icon", makeSprites()) {
    withMetalSounds();
}

std::vector<SpriteBlock::Sprite> Dynamo::makeSprites() {
    // The crank arm points West, North, East, South.
    static const BoundingBox<int> arms[4] = {
        {0, 3, 6, 3, 5, 8}, {3, 5, 6, 5, 8, 8}, {5, 3, 6, 8, 5, 8}, {3, 0, 6, 5, 3, 8}};
    std::vector<Sprite> sprites;
    for (int i = 0; i < 4; ++i) {
        Sprite sprite;
        sprite.faceTextures.fill("dynamo/side");
        sprite.faceTextures[Side::Bottom.asNumber()] = "dynamo/bottom";
        // A base plate, a central post and the arm at the post's upper end, in eighths.
        sprite.boxes = {{0, 0, 0, 8, 8, 2}, {3, 3, 2, 5, 5, 8}, arms[i]};
        sprite.name = "state" + std::to_string(i);
        sprites.push_back(std::move(sprite));
    }
    return sprites;
}

bool Dynamo::canManuallyDig() { return true; }

void Dynamo::onInteract(LocalWorld& world, Player&, Position position, Side, const RGBABytes&) {
    std::shared_ptr<Machine> machine = world.findMachine(position);
    if (auto* dynamo = dynamic_cast<MDynamo*>(machine.get())) dynamo->recharge();
    // The crank turns even if no dynamo machine was found. The mask wraps the step after 3 back to
    // 0.
    if (std::optional<uint8_t> meta = world.getBlockMeta(position))
        MachineBlockRules::setMeta(world, position, static_cast<uint8_t>((*meta + 1) & 3), false);
}
