#pragma once
// A block whose look is a list of named states, each an 8 × 8 × 8 voxel
// sprite; a cell's meta modulo the number of states chooses the state.
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "blocks/Block.h"

class BlockSprite;
class BlockSpriteDesigner;
class ScriptEngine;

class SpriteBlock : public Block {
public:
    // The description of one state.
    struct Sprite {
        // Texture names in Side order.
        std::array<std::string, 6> faceTextures;
        // Boxes in voxels (0 to 8, maximum exclusive) filled from the face
        // textures; none means the state has no texture rules.
        std::vector<BoundingBox<int>> boxes;
        std::string name;
        // Per box index: textures used for that box instead of faceTextures.
        std::unordered_map<uint64_t, std::array<std::string, 6>> boxTextures;
    };

    void loadBlockSprites(BlockAtlas& atlas, Bitmap& icon, VoxelSprite& iconSprite) override;
    uint32_t getBlockSprite(Position position, uint8_t meta, World& world) override;
    bool isFullyOpaque() override;
    // Prepares the design script; nothing by default.
    virtual void onDesignerInitializing(BlockSpriteDesigner& designer, ScriptEngine& engine);

    const std::vector<Sprite>& getStateSprites() const { return stateSprites; }
    const std::vector<std::string>& getStateNames() const { return stateNames; }
    const std::string& getIconTexture() const { return iconTexture; }

protected:
    SpriteBlock(std::string name, std::string displayName, float hardness, std::string iconTexture,
                std::vector<Sprite> sprites);
    // One state per name, each without textures or boxes, so each look must
    // come from a design script or a sprite directory.
    SpriteBlock(std::string name, std::string displayName, float hardness, const std::vector<std::string>& stateNames);

    std::vector<uint32_t> spriteIds;
    // Per state, the collision boxes in block units (0 to 1).
    std::vector<std::vector<BoundingBox<double>>> stateBoxes;
    std::vector<std::string> stateNames;
    bool fullyOpaque = true;
    std::vector<Sprite> stateSprites;
    std::vector<std::shared_ptr<BlockSprite>> collisionSprites;
    std::string iconTexture;
};
