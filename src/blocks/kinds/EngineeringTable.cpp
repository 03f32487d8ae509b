/*
 * Gives the workbench one sprite for each electric input side and sounds the construction noise
 * while the working bit is set. Placement and interaction are handed to the shared machine block
 * rules, which receive the meta or the position to work on.
 */
#include "blocks/kinds/EngineeringTable.h"

#include "blocks/BasicBlock.h"
#include "blocks/kinds/MachineBlockRules.h"
#include "core/Format.h"
#include "core/Sound.h"
#include "machines/MEngineeringTable.h"

// Matches the extern declaration in the header and needs the full machine type included above.
template class MachineBlockMixin<MEngineeringTable>;

EngineeringTable::EngineeringTable(std::string id)
    : SpriteBlock(std::move(id), "Engineering Table", 90, "engineeringTable/top", makeSprites()) {
    withMetalSounds();
}

std::vector<SpriteBlock::Sprite> EngineeringTable::makeSprites() {
    std::vector<Sprite> sprites;
    for (int i = 0; i < 4; ++i) {
        Sprite sprite;
        sprite.faceTextures.fill("engineeringTable/side");
        sprite.faceTextures[Side::Bottom.asNumber()] = "engineeringTable/bottom";
        sprite.faceTextures[Side::Top.asNumber()] = "engineeringTable/top";
        // Comes after the general fill, which would otherwise overwrite it. The loop index is both
        // the face number and the input side in meta bits 0-1, so state 2 has its input on face 2.
        sprite.faceTextures[i] = "engineeringTable/electricInput";
        sprite.boxes = {BasicBlock::fullBox};
        sprite.name = formatString("input$+", i);
        sprites.push_back(std::move(sprite));
    }
    return sprites;
}

bool EngineeringTable::canManuallyDig() { return true; }

bool EngineeringTable::canPlace(LocalWorld&, IWorldActor& actor, Position, Side, uint8_t& meta) {
    return MachineBlockRules::placeFacingActor(actor, meta);
}

void EngineeringTable::onInteract(LocalWorld& world, Player& player, Position position, Side, const RGBABytes&) {
    MachineBlockRules::interact(world, player, position, MachineBlockRules::Turn::FourSidesKeepBits,
                                "main:EngineeringTableController", "main:Electronics", 8);
}

// Bit 2 alone decides: meta 6 sounds, meta 2 is silent.
Sound& EngineeringTable::getBackgroundSound(uint8_t meta) { return (meta & 4) ? Sound::construct : Sound::NONE; }
