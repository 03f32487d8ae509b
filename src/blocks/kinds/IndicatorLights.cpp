/*
 * Builds one sprite for each of the sixteen light states and hands them to SpriteBlock.
 */
#include "blocks/kinds/IndicatorLights.h"

#include "blocks/BasicBlock.h"
#include "core/Format.h"
#include "machines/MIndicatorLights.h"

template class MachineBlockMixin<MIndicatorLights>;

IndicatorLights::IndicatorLights(std::string id)
    : SpriteBlock(std::move(id), "Indicator Lights", 60, "indicatorLights/state15", makeSprites()) {
    withMetalSounds();
}

std::vector<SpriteBlock::Sprite> IndicatorLights::makeSprites() {
    std::vector<Sprite> sprites;
    for (int i = 0; i < 16; ++i) {
        Sprite sprite;
        // All six faces are filled first and the bottom and top then overwritten, so this order
        // matters. For i = 5 the four sides show "indicatorLights/state5" and the sprite is named
        // "state5".
        sprite.faceTextures.fill(formatString("indicatorLights/state$+", i));
        sprite.faceTextures[Side::Bottom.asNumber()] = "casing/tin/data";
        sprite.faceTextures[Side::Top.asNumber()] = "casing/tin/blank";
        sprite.boxes = {BasicBlock::fullBox};
        sprite.name = formatString("state$+", i);
        sprites.push_back(std::move(sprite));
    }
    return sprites;
}

bool IndicatorLights::canManuallyDig() { return true; }
