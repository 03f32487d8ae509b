/*
 * Builds the door's sprite table so that the meta value is its index, and lets bodies through
 * while the open bit is set. The meta decoders in the header serve both the table and the
 * collision test.
 */
#include "blocks/kinds/Door.h"

#include "World/LocalWorld.h"
#include "core/Log.h"

namespace {

// Boxes in eighths of a cell, indexed by side number.
constexpr BoundingBox<int> panels[4] = {
    {0, 0, 0, 3, 8, 8}, // West
    {5, 0, 0, 8, 8, 8}, // East
    {0, 0, 0, 8, 3, 8}, // South
    {0, 5, 0, 8, 8, 8}, // North
};
// The panel's side while open, by closing side.
constexpr int openPanel[4] = {Side::South.asNumber(), Side::North.asNumber(), Side::East.asNumber(),
                              Side::West.asNumber()};

std::vector<SpriteBlock::Sprite> doorStates() {
    std::vector<SpriteBlock::Sprite> states;
    for (int meta = 0; meta < 32; ++meta) {
        SpriteBlock::Sprite state;
        int segment = Door::metaGetSegment(uint8_t(meta));
        // Segment 3 does not exist, but its blank state is still added: skipping it would shift
        // the index of every later state. Meta 21, for example, is segment 1, closing side 1 and
        // open, giving the name "open11" and the North panel.
        if (segment != 3) {
            int closing = Door::metaGetClosingSide(uint8_t(meta));
            bool open = Door::metaIsOpen(uint8_t(meta));
            state.faceTextures.fill("door");
            state.name = formatString("$+$+$+", open ? "open" : "closed", closing, segment);
            state.boxes.push_back(panels[open ? openPanel[closing] : closing]);
        }
        states.push_back(std::move(state));
    }
    return states;
}

} // namespace

Door::Door(std::string name) : SpriteBlock(std::move(name), "Oak door", 90, "oakDoor", doorStates()) {
    withWoodSounds();
}

bool Door::canManuallyDig() {
    return true;
}

bool Door::isIntersectedBy(World& world, Position position, const BoundingBox<fixed>& box) {
    std::optional<uint8_t> meta = world.getBlockMeta(position);
    // Unreadable meta counts as not open and falls through to the ordinary test.
    if (meta && metaIsOpen(*meta)) return false;
    return Block::isIntersectedBy(world, position, box);
}
