/*
 * Builds two states of the same shape, "off" and then "on"; their order fixes which meta shows
 * which.
 */
#include "blocks/kinds/Centrifuge.h"

Centrifuge::Centrifuge(std::string id) : SpriteBlock(std::move(id), "Centrifuge", 60, "centrifugeIcon", makeSprites()) {
    withMetalSounds();
}

std::vector<SpriteBlock::Sprite> Centrifuge::makeSprites() {
    std::vector<Sprite> sprites;
    for (const char* name : {"off", "on"}) {
        Sprite sprite;
        // The drum stops one unit short of each side, and the stubs bridge that gap.
        sprite.boxes = {{1, 1, 0, 7, 7, 8}, {0, 3, 3, 1, 5, 5}, {7, 3, 3, 8, 5, 5}, {3, 0, 3, 5, 1, 5}, {3, 7, 3, 5, 8, 5}};
        sprite.name = name;
        sprites.push_back(std::move(sprite));
    }
    return sprites;
}

bool Centrifuge::canManuallyDig() { return true; }
