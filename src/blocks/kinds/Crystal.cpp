/*
 * Builds crystal blocks that share their shapes and differ in texture, light colour and harvest,
 * all given to the constructor. Each has six states, one for each side it can be attached to.
 */
#include "blocks/kinds/Crystal.h"

#include "blocks/BlockRegistry.h"
#include "items/ItemRegistry.h"
#include "items/ItemStack.h"

namespace {

std::vector<SpriteBlock::Sprite> crystalStates(const std::string& texture) {
    using Box = BoundingBox<int>;
    // Three columns growing from the face of each state.
    static const std::array<std::array<Box, 3>, 6> boxes = {{
        {Box(0, 1, 1, 6, 4, 4), Box(0, 5, 3, 7, 8, 6), Box(0, 0, 5, 8, 3, 8)},
        {Box(2, 1, 1, 8, 4, 4), Box(1, 5, 3, 8, 8, 6), Box(0, 0, 5, 8, 3, 8)},
        {Box(1, 0, 1, 4, 6, 4), Box(5, 0, 3, 8, 7, 6), Box(0, 0, 5, 3, 8, 8)},
        {Box(1, 2, 1, 4, 8, 4), Box(5, 1, 3, 8, 8, 6), Box(0, 0, 5, 3, 8, 8)},
        {Box(1, 1, 0, 4, 4, 6), Box(3, 5, 0, 6, 8, 7), Box(5, 0, 0, 8, 3, 8)},
        {Box(1, 1, 2, 4, 4, 8), Box(3, 5, 1, 6, 8, 8), Box(5, 0, 0, 8, 3, 8)},
    }};
    std::vector<SpriteBlock::Sprite> states;
    // The state's place in the list has to equal the side number, by which the boxes are picked.
    // State 0 has its columns start at x = 0, the West face, and state 1 has them end at x = 8,
    // the East face.
    for (Side side : Side::all) {
        SpriteBlock::Sprite state;
        state.faceTextures.fill(texture);
        state.boxes.assign(boxes[side.asNumber()].begin(), boxes[side.asNumber()].end());
        state.name = std::string("attached") + side.name();
        states.push_back(std::move(state));
    }
    return states;
}

} // namespace

Crystal::Crystal(std::string name, std::string displayName, const std::string& texture, float red, float green,
                 float blue, std::string harvestedName)
    : SpriteBlock(std::move(name), std::move(displayName), 500, texture, crystalStates(texture)),
      lightColor(red, green, blue), harvestedName(std::move(harvestedName)) {
    withGlassSounds();
}

glm::vec3 Crystal::getLightColor(uint8_t) {
    return lightColor;
}

void Crystal::getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out) {
    // Without a harvested name the block's default harvest applies. Otherwise items are looked up
    // before blocks, so a name known to both gives the item, and a name that is no item has to be
    // a block's. One piece is appended to what the list already holds.
    if (harvestedName.empty()) {
        Block::getHarvestedStacks(world, position, out);
    } else if (Item* item = itemRegistry.getItemByName(harvestedName)) {
        out.push_back(ItemStack(item, 1));
    } else {
        out.push_back(blockRegistry.getBlockByName(harvestedName).toItemStack(1));
    }
}
