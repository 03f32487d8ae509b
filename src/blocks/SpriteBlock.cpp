#include "blocks/SpriteBlock.h"

#include "blocks/BlockSprite.h"

SpriteBlock::SpriteBlock(std::string name, std::string displayName, float hardness, std::string iconTexture,
                         std::vector<Sprite> sprites)
    : Block(std::move(name), std::move(displayName), hardness), stateSprites(std::move(sprites)),
      iconTexture(std::move(iconTexture)) {
    for (const Sprite& sprite : stateSprites) stateNames.push_back(sprite.name);
}

SpriteBlock::SpriteBlock(std::string name, std::string displayName, float hardness,
                         const std::vector<std::string>& names)
    : Block(std::move(name), std::move(displayName), hardness), iconTexture("<invalid>") {
    for (const std::string& stateName : names) {
        Sprite sprite;
        sprite.name = stateName;
        stateSprites.push_back(std::move(sprite));
        stateNames.push_back(stateName);
    }
}

// The states' sprites, the atlas references, collision boxes and icon come
// with the sprite sources (design scripts, sprite directories, textures) and
// the atlas; until then a sprite block has no look and the default box.
void SpriteBlock::loadBlockSprites(BlockAtlas&, Bitmap&, VoxelSprite&) {}

uint32_t SpriteBlock::getBlockSprite(Position, uint8_t meta, World&) {
    if (spriteIds.empty()) return 0x80000000;
    return spriteIds[meta % spriteIds.size()];
}

bool SpriteBlock::isFullyOpaque() {
    return fullyOpaque;
}

void SpriteBlock::onDesignerInitializing(BlockSpriteDesigner&, ScriptEngine&) {}
