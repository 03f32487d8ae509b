/*
 * Packs a firebox's whole look into three meta bits. The constructor builds one sprite per meta
 * value, placing picks the output side, and the light and sound methods decode the same bits. The
 * sprite order and the bit layout must therefore change together. Clicks go to the shared machine
 * rules.
 */
#include "blocks/kinds/SteamGenerator.h"

#include "blocks/BasicBlock.h"
#include "blocks/kinds/MachineBlockRules.h"
#include "core/Format.h"
#include "core/Sound.h"
#include "machines/MSteamGenerator.h"

template class MachineBlockMixin<MSteamGenerator>;

SteamGenerator::SteamGenerator(std::string id)
    : SpriteBlock(std::move(id), "Steam generator", 90, "steamGenerator/front", makeSprites()) {
    withStoneSounds();
}

std::vector<SpriteBlock::Sprite> SteamGenerator::makeSprites() {
    std::vector<Sprite> sprites;
    // The index is the meta value itself: 6 is 4 + 2, so the output is on side 2 and the lit front
    // on side 3.
    for (int i = 0; i < 8; ++i) {
        int output = i & 3;
        bool on = i & 4;
        Sprite sprite;
        // The fill comes first because the next lines overwrite the top, output and front entries.
        sprite.faceTextures.fill("brownBricks");
        sprite.faceTextures[Side::Top.asNumber()] = "steamGenerator/top";
        sprite.faceTextures[output] = "steamGenerator/output";
        // Opposite sides are numbered in pairs, so flipping the lowest bit gives the side across.
        sprite.faceTextures[output ^ 1] = on ? "steamGenerator/frontOn" : "steamGenerator/front";
        sprite.boxes = {BasicBlock::fullBox};
        sprite.name = formatString("output$+$+", output, on ? "On" : "Off");
        sprites.push_back(std::move(sprite));
    }
    return sprites;
}

bool SteamGenerator::canManuallyDig() { return true; }

bool SteamGenerator::canPlace(LocalWorld&, IWorldActor& actor, Position, Side, uint8_t& meta) {
    // The front is opposite the output: the output faces away, so the front faces the actor.
    return MachineBlockRules::placeFacingAway(actor, meta);
}

void SteamGenerator::onInteract(LocalWorld& world, Player& player, Position position, Side, const RGBABytes&) {
    MachineBlockRules::interact(world, player, position, MachineBlockRules::Turn::FourSidesKeepBits,
                                "main:SteamGeneratorController", "main:Electronics", 3);
}

glm::vec3 SteamGenerator::getLightColor(uint8_t meta) {
    return (meta & 4) ? glm::vec3(0.5f, 0.2f, 0) : glm::vec3(0);
}

float SteamGenerator::getLightVariance(uint8_t meta) { return (meta & 4) ? 0.1f : 0.0f; }

glm::ivec3 SteamGenerator::getLightOffset(uint8_t meta) {
    // Masking with 3 drops the on bit after the flip from output to front. On the cell's 8-step
    // grid 4 is the middle, so a front towards +x puts the light at (8, 4, 4), the centre of that
    // face.
    glm::vec<3, cint<int>> front = Side((meta ^ 1) & 3).out();
    return {4 + 4 * front.x, 4 + 4 * front.y, 4};
}

Sound& SteamGenerator::getBackgroundSound(uint8_t meta) { return (meta & 4) ? Sound::fire : Sound::NONE; }
