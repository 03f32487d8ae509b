/*
 * Gives a generator eight states, four output sides times burning or not, and reads the same meta
 * layout for its light and sound. Only the output side is stored; the front is derived from it, so
 * the two cannot disagree. Use of the block goes through MachineBlockRules.
 */
#include "blocks/kinds/CombustionGenerator.h"

#include "blocks/BasicBlock.h"
#include "blocks/kinds/MachineBlockRules.h"
#include "core/Format.h"
#include "core/Sound.h"
#include "machines/MCombustionGenerator.h"

template class MachineBlockMixin<MCombustionGenerator>;

CombustionGenerator::CombustionGenerator(std::string id)
    : SpriteBlock(std::move(id), "Combustion generator", 90, "combustionGenerator/front", makeSprites()) {
    withMetalSounds();
}

std::vector<SpriteBlock::Sprite> CombustionGenerator::makeSprites() {
    std::vector<Sprite> sprites;
    for (int i = 0; i < 8; ++i) {
        int output = i & 3;
        bool burning = i & 4;
        Sprite sprite;
        sprite.faceTextures.fill("combustionGenerator/side");
        sprite.faceTextures[Side::Top.asNumber()] = "combustionGenerator/top";
        sprite.faceTextures[output] = "combustionGenerator/output";
        // XOR 1 swaps 0 with 1 and 2 with 3, which gives the opposite side. For i = 6 the output
        // is side 2, the lit front is side 3 and the name is "output2On".
        sprite.faceTextures[output ^ 1] = burning ? "combustionGenerator/frontOn" : "combustionGenerator/front";
        sprite.boxes = {BasicBlock::fullBox};
        sprite.name = formatString("output$+$+", output, burning ? "On" : "Off");
        sprites.push_back(std::move(sprite));
    }
    return sprites;
}

bool CombustionGenerator::canManuallyDig() { return true; }

bool CombustionGenerator::canPlace(LocalWorld&, IWorldActor& actor, Position, Side, uint8_t& meta) {
    // The front is opposite the output: the output faces away, so the front faces the actor.
    return MachineBlockRules::placeFacingAway(actor, meta);
}

void CombustionGenerator::onInteract(LocalWorld& world, Player& player, Position position, Side, const RGBABytes&) {
    // The turn that keeps bits is asked for because bit 2 holds the burning state beside the side.
    MachineBlockRules::interact(world, player, position, MachineBlockRules::Turn::FourSidesKeepBits,
                                "main:CombustionGeneratorController", "main:FossilFuels", 4);
}

glm::vec3 CombustionGenerator::getLightColor(uint8_t meta) {
    return (meta & 4) ? glm::vec3(0, 0.2f, 0.5f) : glm::vec3(0);
}

glm::ivec3 CombustionGenerator::getLightOffset(uint8_t meta) {
    // The mask drops the burning bit: meta 6 gives side 3. Its outward vector moves the light from
    // the cell's centre to the middle of the front face, and z stays at 4 because the front is
    // horizontal.
    glm::vec<3, cint<int>> front = Side((meta ^ 1) & 3).out();
    return {4 + 4 * front.x, 4 + 4 * front.y, 4};
}

Sound& CombustionGenerator::getBackgroundSound(uint8_t meta) { return (meta & 4) ? Sound::combustion : Sound::NONE; }
