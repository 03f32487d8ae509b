/*
 * Turns the states of a block into sprites for the atlas, collision boxes and ray-test masks, and
 * answers queries about them by the block's meta value. Loading runs the design script first, then
 * takes each state's look from the first source that has one, and fills three lists that run
 * parallel to the states. The queries index these lists with the meta modulo their length, so a
 * meta beyond the last state wraps around; before loading they answer air, no boxes and no hit.
 * Boxes are kept in fractions of a block, masks in eighths of one.
 */
#include "blocks/SpriteBlock.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>

#include "World/World.h"
#include "blocks/BlockAtlas.h"
#include "blocks/BlockSprite.h"
#include "blocks/BlockSpriteDesigner.h"
#include "blocks/TextureVoxelizer.h"
#include "core/AssetManager.h"
#include "core/Bitmap.h"
#include "core/Log.h"
#include "core/RandomDraw.h"
#include "core/VoxelSprite.h"

namespace {

constexpr RGBABytes magenta{255, 0, 255, 255};
constexpr RGBABytes white{255, 255, 255, 255};

// The icon noise of every sprite block; blocks load one at a time.
std::mt19937& iconNoise() {
    // Seeded once, at first use, from the random device, so the noise in the icons differs from
    // one run to the next.
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

// getStateBoxes returns a reference, so it needs a lasting empty list to answer with before
// loading.
const std::vector<BoundingBox<double>> noBoxes;

bool isNoTextureName(const std::string& name) {
    return name.empty() || name == SpriteBlock::noTexture;
}

// Whether the state's boxes use at least one face texture that names an image.
bool stateHasTextureRules(const SpriteBlock::Sprite& state) {
    // A box with its own textures uses those in place of all six of the state's. A state without
    // boxes has no rules, even if it names textures.
    for (size_t k = 0; k < state.boxes.size(); ++k) {
        auto own = state.boxTextures.find(k);
        const std::array<std::string, 6>& faces = own != state.boxTextures.end() ? own->second : state.faceTextures;
        for (const std::string& face : faces)
            if (!isNoTextureName(face)) return true;
    }
    return false;
}

} // namespace

SpriteBlock::SpriteBlock(std::string name, std::string displayName, float hardness, std::string iconTexture,
                         std::vector<Sprite> sprites)
    : Block(std::move(name), std::move(displayName), hardness), stateSprites(std::move(sprites)),
      iconTexture(std::move(iconTexture)) {
    // Reads the member, because the parameter has already been moved from.
    for (const Sprite& sprite : stateSprites) stateNames.push_back(sprite.name);
}

// States made this way have a name but no boxes, so textures cannot give them a look: it has to
// come from the design script or a sprite directory, or else they get the dummy sprite.
SpriteBlock::SpriteBlock(std::string name, std::string displayName, float hardness,
                         const std::vector<std::string>& names)
    : Block(std::move(name), std::move(displayName), hardness), iconTexture(noTexture) {
    for (const std::string& stateName : names) {
        Sprite sprite;
        sprite.name = stateName;
        stateSprites.push_back(std::move(sprite));
        stateNames.push_back(stateName);
    }
}

SpriteBlock::~SpriteBlock() = default;

// The order of the sources decides: the script's export wins over the sprite directory, which wins
// over the textures. A state with an empty name skips them all and gets one frame of solid
// magenta.
std::shared_ptr<BlockSprite> SpriteBlock::loadStateSprite(BlockSpriteDesigner& designer, size_t state) const {
    const std::string& stateName = stateNames[state];
    const Sprite& description = stateSprites[state];
    if (!stateName.empty()) {
        // The designer ends with the loading: its sprite is taken, not copied.
        if (std::shared_ptr<BlockSprite> designed = designer.tryGetSprite(stateName)) return designed;
    }
    auto sprite = std::make_shared<BlockSprite>();
    if (stateName.empty()) {
        sprite->addFrame().colorMap.fill(magenta);
        return sprite;
    }
    std::string dir = formatString("blocksprites/$+/$+", getPureName(), stateName);
    // Either file is enough to choose the directory, and then the textures are not consulted.
    if (assets.exists(formatString("$+/frame0/0-colormap.vsp", dir)) || assets.exists(formatString("$+/collisionMask.vsp", dir))) {
        sprite->readFromDir(dir);
        return sprite;
    }
    if (!stateHasTextureRules(description)) {
        Log::warn(formatString("No design or blocksprite is defined for state '$+' of '$+', and it does not define rules "
                               "for generating from textures. Using a dummy sprite.",
                               stateName, getPureName()));
        VoxelSprite& map = sprite->addFrame().colorMap;
        // The exclusive or reaches 4 when an odd number of the coordinates are 4 or more, which
        // gives a checkerboard of cubes 4 voxels wide. Voxel (5, 1, 0) gives 4 and is white; (5,
        // 6, 0) gives 3 and is magenta.
        for (int z = 0; z < 8; ++z)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) map.at(x, y, z) = (x ^ y ^ z) >= 4 ? white : magenta;
        return sprite;
    }
    // Boxes without textures of their own share this voxelizer; the others get a temporary one.
    // All of them draw into the same sprite, in the order of the list.
    TextureVoxelizer voxelizer(description.faceTextures);
    for (size_t k = 0; k < description.boxes.size(); ++k) {
        auto own = description.boxTextures.find(k);
        if (own != description.boxTextures.end()) TextureVoxelizer(own->second).makeBox(*sprite, description.boxes[k]);
        else voxelizer.makeBox(*sprite, description.boxes[k]);
    }
    return sprite;
}

void SpriteBlock::loadBlockSprites(BlockAtlas& atlas, Bitmap& icon, VoxelSprite& iconSprite) {
    // The variable only has to exist; its value, even an empty one, does not matter.
    bool dumping = std::getenv("KELMORVANE_DUMP_SPRITES") != nullptr;
    std::string pureName = getPureName();
    BlockSpriteDesigner designer(pureName);
    // The hook must run before execute, so that the globals a block kind sets are there when the
    // script starts.
    onDesignerInitializing(designer, designer.getEngine());
    designer.execute();

    // Emptied together, so that loading again replaces the old entries and the three lists stay in
    // step with the states.
    spriteIds.clear();
    stateBoxes.clear();
    collisionSprites.clear();
    fullyOpaque = true;
    for (size_t state = 0; state < stateSprites.size(); ++state) {
        std::shared_ptr<BlockSprite> sprite = loadStateSprite(designer, state);
        const std::string& stateName = stateNames[state];
        if (!stateName.empty()) {
            // A missing mask is derived from frame 0 alone, so later frames do not affect
            // collision. Any alpha other than 0 is solid, so translucent voxels collide as well.
            // States with an empty name are left out and end up without boxes.
            if (sprite->collisionMask.isSingularity() && !sprite->frames.empty()) {
                const VoxelSprite& colors = sprite->frames[0].colorMap;
                sprite->collisionMask.clear(glm::ivec3(BlockSprite::mapSize));
                for (int z = 0; z < 8; ++z)
                    for (int y = 0; y < 8; ++y)
                        for (int x = 0; x < 8; ++x)
                            if (colors.at(x, y, z).a != 0) sprite->collisionMask.at(x, y, z) = white;
            }
            if (dumping) sprite->dumpToDir(formatString("dumps/sprites/$+/$+", pureName, stateName));
        }
        // The query has no meta to go by, so a single state that is not opaque makes the whole
        // block not opaque.
        fullyOpaque = fullyOpaque && sprite->isFullyOpaque();
        // Nothing changes the sprite from here on: the collision checks keep it as it is, uncopied.
        collisionSprites.push_back(sprite);
        spriteIds.push_back(atlas.addSprite(*sprite));
        std::vector<BoundingBox<double>> boxes;
        sprite->collisionMask.computeBoundingBoxes(boxes);
        // Voxel units become block units: a box from 2 to 6 becomes 0.25 to 0.75. Eighths are
        // exact in binary, so nothing is rounded.
        for (BoundingBox<double>& box : boxes)
            box = BoundingBox<double>(box.minX * 0.125, box.minY * 0.125, box.minZ * 0.125, box.maxX * 0.125,
                                      box.maxY * 0.125, box.maxZ * 0.125);
        stateBoxes.push_back(std::move(boxes));
        // The first state stands for the block in the icon and the icon model.
        if (state == 0) drawIcon(*sprite, icon, iconSprite);
    }

    if (dumping && !stateSprites.empty()) {
        std::filesystem::create_directories(formatString("dumps/sprites/$+", pureName));
        icon.writeToPNG(formatString("dumps/sprites/$+/$+Icon.png", pureName, pureName));
    }
}

// Fills the icon model from the first frame with noise, then picks the flat icon: the block's own
// icon file, else its icon texture, else a side view of the frame.
void SpriteBlock::drawIcon(const BlockSprite& first, Bitmap& icon, VoxelSprite& iconSprite) const {
    // The atlas has taken the sprite, so it has at least one frame.
    const BlockSprite::Frame& frame = first.frames[0];
    // A scratch sprite that already has the right size needs no clearing, since the loop writes
    // every voxel.
    if (iconSprite.getSize() != glm::ivec3(8)) iconSprite.clear(glm::ivec3(8));
    std::mt19937& random = iconNoise();
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                RGBABytes c = frame.colorMap.at(x, y, z);
                RGBABytes g = frame.biasMap.at(x, y, z);
                glm::vec3 hsv = Bitmap::rgb2hsv(Bitmap::sRGBToLinear(glm::vec3(c.r, c.g, c.b) / 255.0f));
                float r1 = drawSigned(random), r2 = drawSigned(random), r3 = drawSigned(random);
                // Each draw is scaled by the voxel's bias: 51 scales it by 0.2, and 0 leaves the
                // component as it is. The shift is made on the linear colour's hue, saturation and
                // value, and alpha gets none.
                hsv.x += r3 * float(g.r) / 255.0f;
                hsv.y += r2 * float(g.g) / 255.0f;
                hsv.z += r1 * float(g.b) / 255.0f;
                glm::vec3 rgb = Bitmap::linearToSRGB(Bitmap::hsv2rgb(hsv));
                iconSprite.at(x, y, z) = RGBABytes{Bitmap::toByte(rgb.r), Bitmap::toByte(rgb.g), Bitmap::toByte(rgb.b),
                                                   Bitmap::toByte(float(c.a) / 255.0f)};
            }

    std::string pureName = getPureName();
    // A hand-made icon is taken as it is: the return comes before the noise is applied.
    if (std::optional<Bitmap> own = Bitmap::fromFile(assets.resolve(formatString("blocksprites/$+/$+Icon.png", pureName, pureName)))) {
        icon = std::move(*own);
        return;
    }
    std::optional<Bitmap> texture = Bitmap::fromFile(assets.resolve(formatString("blocktex/$+.png", iconTexture)));
    icon = texture ? std::move(*texture) : frame.colorMap.getSideProfileBitmap();
    // The bias image is looked up separately from the texture, so a texture without one gets its
    // noise from the side view of the frame's bias map.
    std::optional<Bitmap> bias = Bitmap::fromFile(assets.resolve(formatString("blockbias/$+.png", iconTexture)));
    icon.applyNoiseHSV(bias ? *bias : frame.biasMap.getSideProfileBitmap());
}

uint32_t SpriteBlock::getBlockSprite(Position, uint8_t meta, World&) {
    if (spriteIds.empty()) return BlockAtlas::airVoxel;
    // With 3 states a meta of 7 shows state 1.
    return spriteIds[meta % spriteIds.size()];
}

bool SpriteBlock::isIntersectedByRay(World& world, Position position, glm::vec<3, fixed> origin,
                                     glm::vec<3, fixed> direction, Side& side, RGBABytes& color) {
    // A position without a meta value is treated as meta 0, the first state.
    uint8_t meta = world.getBlockMeta(position).value_or(0);
    return isIntersectedByRayInState(meta, position, origin, direction, side, color);
}

void SpriteBlock::getCollisionBoxes(World& world, Position position, std::vector<BoundingBox<fixed>>& out) {
    appendCollisionBoxes(world.getBlockMeta(position).value_or(0), position, out);
}

bool SpriteBlock::isFullyOpaque() {
    return fullyOpaque;
}

void SpriteBlock::onDesignerInitializing(BlockSpriteDesigner&, ScriptEngine&) {}

// The reference is good until the sprites are loaded again, which rebuilds the list.
const std::vector<BoundingBox<double>>& SpriteBlock::getStateBoxes(uint8_t meta) const {
    if (stateBoxes.empty()) return noBoxes;
    return stateBoxes[meta % stateBoxes.size()];
}

// Adds to the list without clearing it, so boxes of several blocks can be gathered. Cell and
// offset are converted separately and summed in fixed point: cell 10 with offset 0.25 gives 10.25.
void SpriteBlock::appendCollisionBoxes(uint8_t meta, Position position, std::vector<BoundingBox<fixed>>& out) const {
    auto corner = [](cint<int> cell, double offset) { return fixed(cell) + fixed(offset); };
    for (const BoundingBox<double>& box : getStateBoxes(meta))
        out.emplace_back(corner(position.x, box.minX), corner(position.y, box.minY), corner(position.z, box.minZ),
                         corner(position.x, box.maxX), corner(position.y, box.maxY), corner(position.z, box.maxZ));
}

// Steps the ray from voxel to voxel through the state's mask until it meets one with alpha other
// than 0. The side must hold a usable value on entry, because it stands as the entered face when
// the ray starts inside a solid voxel. The colour is the mask's, and it is overwritten by every
// mask voxel visited, even when the answer is false.
bool SpriteBlock::isIntersectedByRayInState(uint8_t meta, Position position, glm::vec<3, fixed> origin,
                                            glm::vec<3, fixed> direction, Side& side, RGBABytes& color) const {
    if (collisionSprites.empty()) return false;
    const VoxelSprite& mask = collisionSprites[meta % collisionSprites.size()]->collisionMask;
    // Only a state with an empty name keeps an empty mask: nothing to hit.
    if (mask.getSize() != glm::ivec3(BlockSprite::mapSize)) return false;

    constexpr double infinity = std::numeric_limits<double>::infinity();
    glm::ivec3 v, step;
    glm::dvec3 tMax, tDelta;
    for (int k = 0; k < 3; ++k) {
        // The origin in eighths from the block's corner: 10.3 in block 10 gives 2.4, so voxel 2.
        // Moving up, the next boundary is 3, at distance 0.6 for a direction of 1; moving down it
        // is 2, at distance 0.4. The direction is not scaled, so distances along a unit direction
        // also count eighths.
        fixed o = (origin[k] - fixed(position[k])) * fixed(8);
        fixed cell = o.floor();
        v[k] = static_cast<int>(std::floor(double(cell)));
        step[k] = direction[k] > fixed(0) ? 1 : -1;
        // A ray parallel to the axis never reaches a boundary there. Infinity keeps the axis from
        // being chosen before a finite one and avoids dividing by zero.
        if (direction[k] == fixed(0)) {
            tDelta[k] = infinity;
            tMax[k] = infinity;
        } else {
            tDelta[k] = 1.0 / std::abs(double(direction[k]));
            fixed boundary = step[k] > 0 ? cell + fixed(1) : cell;
            // In double: a fixed quotient of a tiny direction would be out of range.
            tMax[k] = double(boundary - o) / double(direction[k]);
        }
    }

    Side entered = side;
    // Boundaries closer together than this count as equal, and then x goes before y and y before
    // z, so rounding does not decide the path through an edge or corner.
    constexpr double tie = 0.00001;
    for (;;) {
        if (mask.contains(v)) {
            color = mask.at(v);
            if (color.a != 0) break;
        }
        int axis;
        if (tMax.x < tMax.y + tie && tMax.x < tMax.z + tie) axis = 0;
        else if (tMax.x >= tMax.y + tie && tMax.y < tMax.z + tie) axis = 1;
        else axis = 2;
        v[axis] += step[axis];
        // Moving up an axis enters through the voxel's lower face, the even side number, and
        // moving down through the upper, odd one: a ray falling along z enters by side 5.
        entered = Side(axis * 2 + (step[axis] > 0 ? 0 : 1));
        double before = tMax[axis];
        tMax[axis] += tDelta[axis];
        // Tests the distance of the boundary just crossed, before the advance. 16 eighths are two
        // blocks for a unit direction, and a zero direction ends here too, since its distances are
        // infinite.
        if (before >= 16.0) return false;
        // Past the mask and moving away from it: no voxel is left to meet.
        if ((step[axis] > 0 && v[axis] >= BlockSprite::mapSize) || (step[axis] < 0 && v[axis] < 0)) return false;
    }

    // The voxel face counts only where it can be seen from outside along its normal.
    int axis = entered.axis();
    int outward = entered.sign();
    glm::ivec3 p = v;
    // Walks from the hit voxel to the mask's edge along the face's normal. If a full voxel lies in
    // the way, the hit still counts but the side keeps the caller's value: a hit on the top of (3,
    // 3, 2) with (3, 3, 6) full returns true without setting it.
    for (p[axis] += outward; mask.contains(p); p[axis] += outward)
        if (mask.isFullVoxel(p)) return true;
    side = entered;
    return true;
}
