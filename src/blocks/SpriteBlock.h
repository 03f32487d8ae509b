#pragma once
// A block whose look is a list of named states, each an 8 × 8 × 8 voxel
// sprite; a cell's meta modulo the number of states chooses the state, for
// the look, the collision boxes and the ray test alike.
//
// A state's sprite comes from the first source that has one: an empty state
// name (an opaque magenta cube), the block's design script, its hand-made
// sprite directory "blocksprites/<pure name>/<state>", its face textures and
// boxes, or else a white and magenta checkerboard with a warning.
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

    // The texture name of kinds whose looks come from a design script or a
    // sprite directory: it names no image, so a state whose boxes use only
    // this name (or no name) has no rules for generating from textures.
    static constexpr const char* noTexture = "<invalid>";

    ~SpriteBlock() override;

    // Loads every state's sprite, adds it to the atlas and derives its
    // collision boxes from its collision mask (or, without one, from the
    // solid voxels of its first frame); draws the icon sprite and image.
    // KELMORVANE_DUMP_SPRITES set writes them under "dumps/sprites/<pure name>".
    void loadBlockSprites(BlockAtlas& atlas, Bitmap& icon, VoxelSprite& iconSprite) override;
    uint32_t getBlockSprite(Position position, uint8_t meta, World& world) override;
    // The state of the cell's meta (0 while its chunk is not ready) decides
    // both: its boxes, and its collision mask for the ray.
    bool isIntersectedByRay(World& world, Position position, glm::vec<3, fixed> origin, glm::vec<3, fixed> direction,
                            Side& side, RGBABytes& color) override;
    void getCollisionBoxes(World& world, Position position, std::vector<BoundingBox<fixed>>& out) override;
    bool isFullyOpaque() override;
    // Prepares the design script; nothing by default.
    virtual void onDesignerInitializing(BlockSpriteDesigner& designer, ScriptEngine& engine);

    // The collision boxes of the state of a meta, moved to the position.
    void appendCollisionBoxes(uint8_t meta, Position position, std::vector<BoundingBox<fixed>>& out) const;
    // The state's boxes in block units (0 to 1); empty before loading.
    const std::vector<BoundingBox<double>>& getStateBoxes(uint8_t meta) const;
    // Marches the ray voxel by voxel through the collision mask of the state
    // of a meta, at most a ray length of 16 direction units. On a hit the
    // voxel's colour is written, and the side becomes the voxel face the ray
    // entered when that face can be seen from outside the sprite along its
    // normal; otherwise the side stays as given.
    bool isIntersectedByRayInState(uint8_t meta, Position position, glm::vec<3, fixed> origin,
                                   glm::vec<3, fixed> direction, Side& side, RGBABytes& color) const;

    const std::vector<Sprite>& getStateSprites() const { return stateSprites; }
    const std::vector<std::string>& getStateNames() const { return stateNames; }
    const std::string& getIconTexture() const { return iconTexture; }
    // Per state, the atlas reference of its sprite and a copy of the sprite.
    const std::vector<uint32_t>& getSpriteIds() const { return spriteIds; }
    const std::vector<std::shared_ptr<BlockSprite>>& getCollisionSprites() const { return collisionSprites; }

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

private:
    std::shared_ptr<BlockSprite> loadStateSprite(BlockSpriteDesigner& designer, size_t state) const;
    void drawIcon(const BlockSprite& first, Bitmap& icon, VoxelSprite& iconSprite) const;
};
