/*
 * Gives thin network connectors their shape, their joins and their link to the wiring. On
 * placement each face is asked through shouldConnectOnSide and the answers are packed into the
 * meta; later neighbour updates refresh one bit at a time. Sprite boxes and collision boxes both
 * come from appendShape, so look and collision follow the same meta. Derived kinds supply the join
 * rule and the wiring.
 */
#include "blocks/kinds/PipelineBlock.h"

#include <algorithm>

#include "World/Chunk.h"
#include "World/LocalWorld.h"
#include "World/Wiring.h"
#include "machines/Machine.h"
#include "core/Format.h"

namespace {

// Opposite faces differ in the lowest bit of their number, hence s ^ 1. With meta 1, faces 0 and 1
// are tips and the other four are xonly; with meta 5 the unjoined faces are connected, since the
// arms lie on two axes.
const char* lookOf(int meta, Side side) {
    int s = side.asNumber();
    if (meta == 0) return "connected";
    if ((meta & (1 << s)) || meta == (1 << (s ^ 1))) return "tip";
    if ((meta & ~3) == 0) return "xonly";
    if ((meta & ~12) == 0) return "yonly";
    if ((meta & ~48) == 0) return "zonly";
    return "connected";
}

// The core runs from a to b on each axis, and one is the full block width. In eighths with
// thickness 3 the core spans 3 to 5, and bit 0 adds an arm from 0 to 3 on x.
template <typename T>
void appendShape(int meta, T a, T b, T one, T x, T y, T z, std::vector<BoundingBox<T>>& out) {
    out.emplace_back(x + a, y + a, z + a, x + b, y + b, z + b);
    if (meta & 1) out.emplace_back(x, y + a, z + a, x + a, y + b, z + b);
    if (meta & 2) out.emplace_back(x + b, y + a, z + a, x + one, y + b, z + b);
    if (meta & 4) out.emplace_back(x + a, y, z + a, x + b, y + a, z + b);
    if (meta & 8) out.emplace_back(x + a, y + b, z + a, x + b, y + one, z + b);
    if (meta & 16) out.emplace_back(x + a, y + a, z, x + b, y + b, z + a);
    if (meta & 32) out.emplace_back(x + a, y + a, z + b, x + b, y + b, z + one);
}

} // namespace

PipelineBlock::PipelineBlock(std::string name, std::string displayName, const std::string& pattern, int thickness)
    : SpriteBlock(std::move(name), std::move(displayName), 1.0f, formatString(pattern.c_str(), "icon"),
                  makeSprites(pattern, thickness)),
      thickness(thickness) {}

std::vector<SpriteBlock::Sprite> PipelineBlock::makeSprites(const std::string& pattern, int thickness) {
    std::vector<Sprite> states;
    for (int meta = 0; meta < 64; ++meta) {
        Sprite state;
        for (int bit = 5; bit >= 0; --bit) state.name += (meta & (1 << bit)) ? '1' : '0';
        for (Side side : Side::all)
            state.faceTextures[side.asNumber()] =
                formatString(pattern.c_str(), formatString("$+/$+", side.name(), lookOf(meta, side)));
        appendShape<int>(meta, thickness, 8 - thickness, 8, 0, 0, 0, state.boxes);
        states.push_back(std::move(state));
    }
    return states;
}

bool PipelineBlock::canManuallyDig() {
    return true;
}

bool PipelineBlock::isFullyOpaque() {
    return false;
}

void PipelineBlock::onPlaced(LocalWorld& world, Chunk& chunk, Position position) {
    uint8_t meta = 0;
    for (Side side : Side::all)
        if (shouldConnectOnSide(world, position, side)) meta |= side.mask();
    // The meta is stored before the wiring hears of the block, so the joins are already in the
    // world by then.
    world.setBlockMeta(position, meta, false);
    if (Wiring* wiring = getWiringFor(chunk)) wiring->onWireBlockPlaced(world, chunk.getNode(), position);
}

void PipelineBlock::onRemoved(LocalWorld& world, Chunk& chunk, Position position, uint8_t) {
    if (Wiring* wiring = getWiringFor(chunk)) wiring->onWireBlockRemoved(world, chunk.getNode(), position);
}

void PipelineBlock::onNeighborUpdated(LocalWorld& world, Position position, Side side) {
    std::optional<uint8_t> meta = world.getBlockMeta(position);
    if (!meta) return;
    uint8_t updated = shouldConnectOnSide(world, position, side) ? (*meta | side.mask()) : (*meta & ~side.mask());
    world.setBlockMeta(position, updated, false);
}

void PipelineBlock::getCollisionBoxes(World& world, Position position, std::vector<BoundingBox<fixed>>& out) {
    int meta = world.getBlockMeta(position).value_or(0);
    fixed a = fixed(thickness) / fixed(8), b = fixed(1) - a;
    appendShape<fixed>(meta, a, b, fixed(1), fixed(position.x), fixed(position.y), fixed(position.z), out);
}

bool PipelineBlock::isCasingConnectorFacing(World& world, Position position, Side side,
                                            std::initializer_list<int> kinds) {
    Position next = position + side.out();
    Block* block = world.getBlockAt(next);
    if (!block || !block->isSuffixed("Casing")) return false;
    int meta = world.getBlockMeta(next).value_or(0);
    // A casing keeps the connector kind in the low four bits and its face above them: seen across
    // face 0, meta 18 is kind 2 on face 1 and matches when 2 is listed.
    return std::find(kinds.begin(), kinds.end(), meta & 15) != kinds.end() && (meta >> 4) == side.opposite().asNumber();
}

std::shared_ptr<Machine> PipelineBlock::machineAcross(World& world, Position position, Side side) {
    auto* local = dynamic_cast<LocalWorld*>(&world);
    return local ? local->getMachine(position + side.out()) : nullptr;
}
