/*
 * Defines the pump block: six sprite states, one per input side, and an interaction handed to
 * MachineBlockRules with the six-face turn mode.
 */
#include "blocks/kinds/Pump.h"

#include "blocks/BasicBlock.h"
#include "blocks/kinds/MachineBlockRules.h"
#include "core/Format.h"
#include "machines/MPump.h"

template class MachineBlockMixin<MPump>;

Pump::Pump(std::string id) : SpriteBlock(std::move(id), "Pump", 90, "pump/side", makeSprites()) { withMetalSounds(); }

std::vector<SpriteBlock::Sprite> Pump::makeSprites() {
    std::vector<Sprite> sprites;
    for (int m = 0; m < 6; ++m) {
        // Metas 0 to 5 give faces 4, 5, 0, 1, 2, 3, so meta 0 has its input on the z axis.
        Side input((m + 4) % 6);
        // The electric face must lie off the flow axis, or its texture would overwrite the input
        // or output set just before it.
        Side electric = input.isZ() ? Side::North : Side::Bottom;
        Sprite sprite;
        sprite.faceTextures.fill("pump/side");
        sprite.faceTextures[input.asNumber()] = "pump/input";
        sprite.faceTextures[input.opposite().asNumber()] = "pump/output";
        sprite.faceTextures[electric.asNumber()] = "pump/electricInput";
        sprite.boxes = {BasicBlock::fullBox};
        sprite.name = formatString("input$+", input.asNumber());
        sprites.push_back(std::move(sprite));
    }
    return sprites;
}

bool Pump::canManuallyDig() { return true; }

void Pump::onInteract(LocalWorld& world, Player& player, Position position, Side, const RGBABytes&) {
    MachineBlockRules::interact(world, player, position, MachineBlockRules::Turn::SixFaces, "main:PumpController");
}
