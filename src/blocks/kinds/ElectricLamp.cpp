/*
 * Shows a lamp whose meta selects both its sprite and the light it gives. Placement and the
 * screwdriver change only the colour bits and leave switching on to the machine, so light and
 * sprite agree through the shared meta.
 */
#include "blocks/kinds/ElectricLamp.h"

#include "World/LocalWorld.h"
#include "blocks/BasicBlock.h"
#include "blocks/kinds/MachineBlockRules.h"
#include "core/Format.h"
#include "entities/Player.h"
#include "machines/MElectricLamp.h"

template class MachineBlockMixin<MElectricLamp>;

ElectricLamp::ElectricLamp(std::string id)
    : SpriteBlock(std::move(id), "Electric Lamp", 15, "electricLamp/off/white", makeSprites()) {
    withGlassSounds();
}

const char* ElectricLamp::colorName(int color) {
    // The index is a sum of red 1, green 2 and blue 4: 3 is yellow, 5 magenta, 6 cyan.
    static const char* const names[8] = {"red", "red", "green", "yellow", "blue", "magenta", "cyan", "white"};
    return names[color & 7];
}

std::vector<SpriteBlock::Sprite> ElectricLamp::makeSprites() {
    std::vector<Sprite> sprites;
    for (int meta = 0; meta < 16; ++meta) {
        // The loop order makes the position equal the meta: entries 0 to 7 are off, 8 to 15 on.
        bool on = meta & 8;
        Sprite sprite;
        sprite.faceTextures.fill(formatString("electricLamp/$+/$+", on ? "on" : "off", colorName(meta & 7)));
        sprite.boxes = {BasicBlock::fullBox};
        sprite.name = formatString("$+$+", colorName(meta & 7), on ? "On" : "Off");
        sprites.push_back(std::move(sprite));
    }
    return sprites;
}

bool ElectricLamp::canManuallyDig() { return true; }

void ElectricLamp::onPlaced(LocalWorld& world, Chunk&, Position position) {
    // 7 sets all three colour bits and leaves bit 3 clear.
    MachineBlockRules::setMeta(world, position, 7, false);
}

void ElectricLamp::onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) {
    if (!player.isHoldingScrewdriver()) {
        Block::onInteract(world, player, position, side, hit);
        return;
    }
    std::optional<uint8_t> meta = world.getBlockMeta(position);
    if (!meta) return;
    // Steps through 1 to 7 and never gives 0: 7 % 7 + 1 is 1, so white is followed by red. The on
    // bit is kept below, so meta 15 becomes 9.
    int color = (*meta & 7) % 7 + 1;
    MachineBlockRules::setMeta(world, position, static_cast<uint8_t>((*meta & ~7) | color), false);
    player.achieve("main:Electronics", 23);
}

glm::vec3 ElectricLamp::getLightColor(uint8_t meta) {
    if (!(meta & 8)) return glm::vec3(0);
    // A colour that is absent still gets 0.15, so lit magenta (meta 13) gives 1, 0.15, 1.
    return {(meta & 1) ? 1.0f : 0.15f, (meta & 2) ? 1.0f : 0.15f, (meta & 4) ? 1.0f : 0.15f};
}
