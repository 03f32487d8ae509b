#pragma once
// Sprites for block tests: loading a block's sprites from the current asset
// tree and writing voxel sprites into it.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "blocks/Block.h"
#include "blocks/BlockAtlas.h"
#include "blocks/BlockSprite.h"
#include "core/Bitmap.h"
#include "core/VoxelSprite.h"
#include "support/AssetFixture.h"

namespace testutil {

// Loads the block's sprites into a throw-away atlas, icon and icon sprite.
inline void loadSprites(Block& block) {
    BlockAtlas atlas;
    Bitmap icon(glm::uvec2(8, 8));
    VoxelSprite iconSprite(glm::ivec3(8));
    block.loadBlockSprites(atlas, icon, iconSprite);
}

// An 8x8x8 sprite of one colour.
inline VoxelSprite uniformMap(RGBABytes color) {
    VoxelSprite map(glm::ivec3(8));
    map.fill(color);
    return map;
}

// An atlas with two sprites whose roots are nodes, not leaves: a half block and a pillar.
struct TwoSpriteAtlas {
    BlockAtlas atlas;
    uint32_t slab = 0, pillar = 0;
    TwoSpriteAtlas() {
        BlockSprite half, post;
        half.addFrame().colorMap.fillBox(BoundingBox<int>(0, 0, 0, 8, 8, 4), RGBABytes{90, 90, 90, 255});
        post.addFrame().colorMap.fillBox(BoundingBox<int>(3, 3, 0, 5, 5, 8), RGBABytes{120, 80, 30, 255});
        slab = atlas.addSprite(half);
        pillar = atlas.addSprite(post);
    }
};

// Writes the sprite as a .vsp file at the asset name.
inline void writeVsp(const AssetFixture& tree, const std::string& name, const VoxelSprite& sprite) {
    std::vector<uint8_t> bytes;
    sprite.encodeVSP(bytes);
    tree.text(name, std::string(bytes.begin(), bytes.end()));
}

} // namespace testutil
