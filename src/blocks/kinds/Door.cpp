#include "blocks/kinds/Door.h"

#include "World/LocalWorld.h"
#include "core/Log.h"
#include "items/IWorldActor.h"

namespace {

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
    if (meta && metaIsOpen(*meta)) return false;
    return Block::isIntersectedBy(world, position, box);
}

bool Door::canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side, uint8_t& meta) {
    uint8_t closing = uint8_t(actor.getSideFacing2D().asNumber() << 2);
    for (int segment = 0; segment < 3; ++segment) {
        Block* cell = world.getBlockAt(position + Position(0, 0, segment));
        if (!cell || !cell->canReplaceWithPlacedBlock()) return false;
    }
    world.setBlockAt(position + Position(0, 0, 1), getName(), uint8_t(1 | closing), true);
    world.setBlockAt(position + Position(0, 0, 2), getName(), uint8_t(2 | closing), true);
    meta = closing;
    return true;
}

void Door::onInteract(LocalWorld& world, Player&, Position position, Side, const RGBABytes&) {
    std::optional<uint8_t> clicked = world.getBlockMeta(position);
    if (!clicked) return;
    Position bottom = position - Position(0, 0, metaGetSegment(*clicked));
    for (int segment = 0; segment < 3; ++segment) {
        Position cell = bottom + Position(0, 0, segment);
        // Only cells of this door: another block's meta means something else.
        if (world.getBlockAt(cell) != this) continue;
        if (std::optional<uint8_t> meta = world.getBlockMeta(cell)) world.setBlockMeta(cell, *meta ^ 0x10, false);
    }
}

void Door::onRemoved(LocalWorld& world, Chunk&, Position position, uint8_t oldMeta) {
    Position bottom = position - Position(0, 0, metaGetSegment(oldMeta));
    for (int segment = 0; segment < 3; ++segment) {
        Position cell = bottom + Position(0, 0, segment);
        Block* block = world.getBlockAt(cell);
        if (block && block->getName() == getName()) world.setBlockAt(cell, 0, 0, true);
    }
}
