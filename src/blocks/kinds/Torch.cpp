/*
 * Ties a torch's state to the side it is attached to. Placing stores that side's number as meta,
 * the meta selects one of five shapes, and a neighbour update compares its side with the stored
 * number. Light is the same in each state.
 */
#include "blocks/kinds/Torch.h"

#include "World/LocalWorld.h"

namespace {

// Boxes are a minimum corner followed by a maximum corner on the cell's 8-step grid. The four wall
// shapes share this head.
constexpr BoundingBox<int> head{3, 3, 5, 5, 5, 7};

std::vector<SpriteBlock::Sprite> torchStates() {
    // The order must follow the side numbers, as meta is the index. A wall shape climbs in four
    // layers, each one step further inwards: "attachedWest" goes from x 0-2 at height 1 to x 3-5
    // at height 4, right under the head.
    const std::vector<std::pair<const char*, std::vector<BoundingBox<int>>>> shapes = {
        {"attachedWest", {{0, 3, 1, 2, 5, 2}, {1, 3, 2, 3, 5, 3}, {2, 3, 3, 4, 5, 4}, {3, 3, 4, 5, 5, 5}, head}},
        {"attachedEast", {{6, 3, 1, 8, 5, 2}, {5, 3, 2, 7, 5, 3}, {4, 3, 3, 6, 5, 4}, {3, 3, 4, 5, 5, 5}, head}},
        {"attachedSouth", {{3, 0, 1, 5, 2, 2}, {3, 1, 2, 5, 3, 3}, {3, 2, 3, 5, 4, 4}, {3, 3, 4, 5, 5, 5}, head}},
        {"attachedNorth", {{3, 6, 1, 5, 8, 2}, {3, 5, 2, 5, 7, 3}, {3, 4, 3, 5, 6, 4}, {3, 3, 4, 5, 5, 5}, head}},
        {"upright", {{3, 3, 0, 5, 5, 7}}},
    };
    std::vector<SpriteBlock::Sprite> states;
    for (const auto& [name, boxes] : shapes) {
        SpriteBlock::Sprite state;
        state.faceTextures = {"torchSide", "torchSide", "torchSide", "torchSide", "torchBottom", "torchTop"};
        state.boxes = boxes;
        state.name = name;
        states.push_back(std::move(state));
    }
    return states;
}

} // namespace

Torch::Torch(std::string name) : SpriteBlock(std::move(name), "Torch", 30, "torchIcon", torchStates()) {}

bool Torch::canManuallyDig() {
    return true;
}

bool Torch::canPlace(LocalWorld&, IWorldActor&, Position, Side side, uint8_t& meta) {
    // The top side would give number 5, for which there is no state.
    if (side == Side::Top) return false;
    meta = uint8_t(side.asNumber());
    return true;
}

glm::vec3 Torch::getLightColor(uint8_t) {
    return glm::vec3(0.24f, 0.18f, 0.0f);
}

float Torch::getLightVariance(uint8_t) {
    return 0.039f;
}

void Torch::getEffects(uint8_t, glm::vec3, std::vector<std::shared_ptr<BlockEffect>>&) {}

bool Torch::isIntersectedBy(World&, Position, const BoundingBox<fixed>&) {
    return false;
}

void Torch::onNeighborUpdated(LocalWorld& world, Position position, Side side) {
    std::optional<uint8_t> meta = world.getBlockMeta(position);
    // Only a change on the side the torch is attached to matters.
    if (!meta || side.asNumber() != *meta) return;
    Block* support = world.getBlockAt(position + side.out());
    // A support replaced by another solid or non-solid block keeps the torch; so does a cell for
    // which no block is returned.
    if (support && support->getName() == "main:air") world.breakBlock(position, true);
}
