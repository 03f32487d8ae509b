/*
 * Builds a column whose look depends on its vertical neighbours. The constructor prepares four box
 * and texture states, one for each value of a two-bit meta. Placement and updates from above or
 * below then go through updateState, which works that meta out again from the world. The sprite
 * script receives the variant name as a global.
 */
#include "blocks/kinds/Pillar.h"

#include "World/LocalWorld.h"
#include "blocks/BlockSpriteDesigner.h"
#include "scripting/ScriptEngine.h"

namespace {

constexpr BoundingBox<int> shaft{2, 2, 0, 6, 6, 8};
constexpr BoundingBox<int> topEnd[2] = {{0, 0, 7, 8, 8, 8}, {1, 1, 6, 7, 7, 7}};
constexpr BoundingBox<int> bottomEnd[2] = {{0, 0, 0, 8, 8, 1}, {1, 1, 1, 7, 7, 2}};

std::vector<SpriteBlock::Sprite> stackStates(const std::string& variant) {
    std::vector<SpriteBlock::Sprite> states;
    // The position in the vector has to equal the meta, so states are pushed in counting order: 0
    // is a lone block named pillarTopendBottomend, 3 a middle piece named just pillar.
    for (int meta = 0; meta < 4; ++meta) {
        bool pillarBelow = meta & 1, pillarAbove = meta & 2;
        SpriteBlock::Sprite state;
        state.faceTextures.fill(variant);
        state.name = "pillar";
        state.boxes.push_back(shaft);
        if (!pillarAbove) {
            state.name += "Topend";
            state.boxes.insert(state.boxes.end(), std::begin(topEnd), std::end(topEnd));
        }
        if (!pillarBelow) {
            state.name += "Bottomend";
            state.boxes.insert(state.boxes.end(), std::begin(bottomEnd), std::end(bottomEnd));
        }
        states.push_back(std::move(state));
    }
    return states;
}

} // namespace

Pillar::Pillar(std::string name, std::string displayName, float hardness, const std::string& variant)
    : SpriteBlock(std::move(name), std::move(displayName), hardness, SpriteBlock::noTexture, stackStates(variant)),
      variant(variant) {
    withStoneSounds();
}

void Pillar::onDesignerInitializing(BlockSpriteDesigner& designer, ScriptEngine& engine) {
    designer.useFallbackScript("pillar.lua");
    engine.push(variant);
    engine.setGlobal("PILLAR_VARIANT_NAME");
}

void Pillar::onNeighborUpdated(LocalWorld& world, Position position, Side side) {
    if (side.isZ()) updateState(world, position);
}

void Pillar::onPlaced(LocalWorld& world, Chunk&, Position position) {
    updateState(world, position);
}

void Pillar::updateState(LocalWorld& world, Position position) {
    std::optional<uint8_t> meta = world.getBlockMeta(position);
    if (!meta) return;
    uint8_t stacked = 0;
    // Blocks are compared by pointer, so pillars of different types stay separate. With one above
    // and none below, stacked becomes 2.
    if (world.getBlockAt(position + Side::Top.out()) == this) stacked |= 2;
    if (world.getBlockAt(position + Side::Bottom.out()) == this) stacked |= 1;
    if (stacked != *meta) world.setBlockMeta(position, stacked, false);
}
