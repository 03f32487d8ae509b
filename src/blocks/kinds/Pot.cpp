/*
 * Maps the pot's eight meta values to appearance, light, sound and flames, and opens the panel
 * that goes with its material. The heat in the low two bits sets the glow, while the lit bit alone
 * decides flicker, fire sound and flames, so an unlit pot with heat left keeps glowing.
 */
#include "blocks/kinds/Pot.h"

#include "blocks/kinds/MachineBlockRules.h"
#include "blocks/kinds/PotEffect.h"
#include "core/Format.h"
#include "core/Sound.h"
#include "machines/MPot.h"

// Instantiated here, where MPot.h is included; the header's extern declaration keeps other units
// from generating it again.
template class MachineBlockMixin<MPot>;

namespace {

const char* materialOf(bool iron) { return iron ? "iron" : "stone"; }

} // namespace

Pot::Pot(std::string id, bool iron)
    : SpriteBlock(std::move(id), iron ? "Iron Pot" : "Stone Pot", 60,
                  formatString("pot/$+/side0", materialOf(iron)), makeSprites(materialOf(iron))),
      iron(iron) {
    if (iron)
        withMetalSounds();
    else
        withStoneSounds();
}

std::vector<SpriteBlock::Sprite> Pot::makeSprites(const std::string& material) {
    std::vector<Sprite> sprites;
    for (int i = 0; i < 8; ++i) {
        Sprite sprite;
        sprite.faceTextures.fill(formatString("pot/$+/side$+", material, i));
        sprite.faceTextures[Side::Bottom.asNumber()] = "stone";
        sprite.faceTextures[Side::Top.asNumber()] = formatString("pot/$+/top", material);
        // From the bottom up: a foot, a narrower neck, a floor up to z 3 and four walls up to z 7,
        // which leave a 6 by 6 hollow.
        sprite.boxes = {{0, 0, 0, 8, 8, 1}, {1, 1, 1, 7, 7, 2}, {0, 0, 2, 8, 8, 3}, {0, 0, 3, 1, 8, 7},
                        {7, 0, 3, 8, 8, 7}, {1, 0, 3, 7, 1, 7}, {1, 7, 3, 7, 8, 7}};
        sprite.name = formatString("$+-temp$+", (i & 4) ? "lit" : "unlit", i & 3);
        sprites.push_back(std::move(sprite));
    }
    return sprites;
}

bool Pot::canManuallyDig() { return true; }

void Pot::onInteract(LocalWorld& world, Player& player, Position position, Side, const RGBABytes&) {
    if (iron)
        MachineBlockRules::openPanel(world, player, position, "main:IronPotController", "main:MetalWorking", 2);
    else
        MachineBlockRules::openPanel(world, player, position, "main:StonePotController", "main:BronzeAge", 1);
}

glm::vec3 Pot::getLightColor(uint8_t meta) {
    // Level 3 gives red 0.6 and green 0.36; level 0 gives no light.
    float t = static_cast<float>(meta & 3);
    return {0.2f * t, 0.12f * t, 0};
}

float Pot::getLightVariance(uint8_t meta) { return (meta & 4) ? 0.1f : 0.0f; }

glm::ivec3 Pot::getLightOffset(uint8_t) { return {4, 4, 1}; }

Sound& Pot::getBackgroundSound(uint8_t meta) { return (meta & 4) ? Sound::fire : Sound::NONE; }

void Pot::getEffects(uint8_t meta, glm::vec3 position, std::vector<std::shared_ptr<BlockEffect>>& out) {
    if (meta & 4) out.push_back(std::make_shared<PotEffect>(position));
}

void Pot::getCollisionBoxes(World&, Position position, std::vector<BoundingBox<fixed>>& out) {
    fixed x(position.x), y(position.y), z(position.z);
    // One solid box up to the rim, so entities rest on top rather than sinking into the hollow
    // that the sprite boxes leave.
    out.push_back({x, y, z, x + fixed(1), y + fixed(1), z + fixed(0.875)});
}
