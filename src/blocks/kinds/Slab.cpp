/*
 * Derives a slab from an existing SpriteBlock, taking over its hardness, icon, boxes, sounds and
 * sprite maps. The constructor needs the base's states and the designer step needs its loaded
 * collision sprites, so the base has to pass each stage first; if either is lacking, the code
 * calls crash. The meta, set from the side at placement, tells which half is filled.
 */
#include "blocks/kinds/Slab.h"

#include "World/LocalWorld.h"
#include "blocks/BlockSprite.h"
#include "blocks/BlockSpriteDesigner.h"
#include "core/Log.h"
#include "items/ItemStack.h"
#include "scripting/ScriptEngine.h"

namespace {

// Copies of the base's first state: in states 0 to 5 its first box is cut to
// the half touching that face; state 6 keeps it whole.
std::vector<SpriteBlock::Sprite> slabStates(const SpriteBlock& base) {
    const auto& baseStates = base.getStateSprites();
    if (baseStates.empty() || baseStates[0].boxes.empty())
        crash(formatString("Sanity check failed: the slab base '$+' has no collision box in its first state",
                           base.getName()));
    std::vector<SpriteBlock::Sprite> states;
    for (int face = 0; face <= 6; ++face) {
        SpriteBlock::Sprite state = baseStates[0];
        if (face < 6) {
            state.name = formatString("filled$+", face);
            // Side(face ^ 1) is the opposite face and 4 the middle of 8: for a full box, face 0
            // pulls the high x bound from 8 to 4, while face 1 lifts the low one from 0 to 4.
            state.boxes[0].getSideValue(Side(face ^ 1)) = 4;
        } else {
            state.name = "full";
        }
        states.push_back(std::move(state));
    }
    return states;
}

} // namespace

Slab::Slab(std::string name, SpriteBlock& base)
    : SpriteBlock(std::move(name), base.getDisplayName() + " Slab", base.getHardness(), base.getIconTexture(),
                  slabStates(base)),
      base(base) {}

bool Slab::canManuallyDig() {
    return base.canManuallyDig();
}

bool Slab::canPlace(LocalWorld&, IWorldActor&, Position, Side side, uint8_t& meta) {
    meta = uint8_t(side.asNumber());
    return true;
}

void Slab::getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out) {
    std::optional<uint8_t> meta = world.getBlockMeta(position);
    // A full slab gives back two items. A missing meta compares unequal to fullMeta and gives one.
    out.push_back(toItemStack(meta == fullMeta ? 2 : 1));
}

void Slab::onDesignerInitializing(BlockSpriteDesigner& designer, ScriptEngine& engine) {
    withSoundsFrom(base);
    handBaseMapsToScript(base, designer, engine, "SLAB_BASE_");
    designer.useFallbackScript("slab.lua");
}

void Slab::handBaseMapsToScript(const SpriteBlock& base, BlockSpriteDesigner& designer, ScriptEngine& engine,
                                const std::string& prefix) {
    const auto& sprites = base.getCollisionSprites();
    if (sprites.empty() || sprites[0]->frames.empty())
        crash(formatString("Sanity check failed: the sprites of '$+' are not loaded before its variants'",
                           base.getName()));
    const BlockSprite& first = *sprites[0];
    // The script sees one frame of the first sprite, even if the base has more.
    const BlockSprite::Frame& frame = first.frames[0];
    const std::pair<const char*, const VoxelSprite*> maps[] = {
        {"COLORMAP", &frame.colorMap},         {"BIASMAP", &frame.biasMap},
        {"REFRACTMAP", &frame.refractMap},     {"LIGHTSPECMAP", &frame.lightSpecularMap},
        {"COLLISION_MASK", &first.collisionMask},
    };
    for (const auto& [suffix, map] : maps) {
        // The designer gets a new VoxelSprite copied from the base's, and setGlobal names the
        // value just pushed, for instance SLAB_BASE_COLORMAP.
        engine.push(designer.addSprite(std::make_shared<VoxelSprite>(*map)));
        engine.setGlobal(prefix + suffix);
    }
}
