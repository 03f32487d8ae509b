/*
 * Places the items on belts, draws them relative to the player's eye, and keeps the belts' blocks
 * and animated sprites up to date. Drawing walks the views under a shared lock, drops a belt whose
 * box is out of view, and otherwise draws its items one by one. The animation update first
 * collects the views under the same lock and works on them after releasing it, because refreshing
 * blocks leads back to that lock.
 */
#include "render/world/BeltItemDrawing.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "World/BeltView.h"
#include "World/Chunk.h"
#include "World/World.h"
#include "blocks/BlockAtlas.h"
#include "blocks/BlockRegistry.h"
#include "blocks/kinds/ConveyorBelt.h"
#include "core/Log.h"
#include "entities/Player.h"
#include "render/GraphicsContext.h"
#include "render/world/ChunkWindow.h"
#include "render/world/EntityDrawing.h"
#include "render/world/Frustum.h"
#include "screens/WorldDisplay.h"

// For a belt along +x starting at (10, 5, 2), an item with pos + tick = 12 has s = 1.5 and lands
// at (11.75, 5.5, 2.375). Along -x the same item lands at x = 10 - 1.5 + 0.25 + 0.5 = 9.25.
glm::dvec3 BeltItemDrawing::itemPosition(const Belt& belt, const Belt::Element& item) {
    const Belt::Position d = belt.direction();
    const int axis = belt.side.axis();
    // The item's step wraps with the tick; as a signed count of eighths.
    const double s = static_cast<double>(static_cast<int32_t>(item.pos + belt.tick)) * 0.125;
    glm::dvec3 p;
    for (int a = 0; a < 3; ++a) p[a] = static_cast<double>(static_cast<int>(belt.start[a])) + static_cast<int>(d[a]) * s;
    p[axis] += 0.25;
    p[axis == 0 ? 1 : 0] += 0.5;
    p.z += 0.375;
    if (belt.side.sign() < 0) p[axis] += 0.5;
    return p;
}

BoundingBox<double> BeltItemDrawing::runBox(const Belt& belt) {
    const Belt::Position d = belt.direction();
    double lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        const double from = static_cast<int>(belt.start[a]);
        // Start 10 and length 3 give 10 to 15 along +x, and 6 to 11 along -x. The ends are sorted
        // because a belt may run towards smaller coordinates, and the extra block on the high side
        // reaches the far face of the last one.
        const double to = from + (static_cast<double>(belt.length) + 1.0) * static_cast<int>(d[a]);
        lo[a] = std::min(from, to);
        hi[a] = std::max(from, to) + (a == 2 ? 2.0 : 1.0);
    }
    return {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
}

void BeltView::draw(WorldDisplay& display, const Frustum& frustum) const {
    if (belt.items.empty() || !display.getPlayer() || !GraphicsContext::instance) return;
    if (!frustum.containsBox(BeltItemDrawing::runBox(belt))) return;
    const fixed3 eye = display.getPlayer()->getEyePos();
    const glm::dvec3 eyeAt(static_cast<double>(eye.x), static_cast<double>(eye.y), static_cast<double>(eye.z));
    for (const Belt::Element& item : belt.items) {
        // Subtracted in double and only then narrowed: near coordinate 1,000,000 a float moves in
        // steps of 1/16 block, which would make items jitter. The small difference from the eye
        // keeps its precision.
        const glm::vec3 r(BeltItemDrawing::itemPosition(belt, item) - eyeAt);
        EntityDrawing::drawItemFlat(*GraphicsContext::instance, display, glm::translate(glm::mat4(1.0f), r),
                                    item.stack);
    }
}

void World::drawBelts(WorldDisplay& display, const Frustum& frustum) const {
    std::shared_lock<std::shared_mutex> lock(beltViewLock);
    for (const auto& [id, view] : beltViews) view.draw(display, frustum);
}

// Does two jobs: blocks are refreshed only when the run's start or length differs from what was
// last drawn, while the children of node are rewritten on each call that finds a window and the
// conveyor block.
void BeltView::updateAnimation(WorldDisplay& display, unsigned node) {
    World& world = *display.getWorld();
    const Belt::Position d = belt.direction();
    if (!(belt.start == drawnStart) || belt.length != drawnLength) {
        drawnStart = belt.start;
        drawnLength = belt.length;
        // The blocks pick up the belt's sprite (or let it go) when re-encoded.
        // A chunk is looked up once per run of blocks in it, loaded or not.
        std::shared_ptr<Chunk> chunk;
        std::optional<Chunk::Position> chunkCorner;
        for (uint32_t k = 0; k < belt.length; ++k) {
            const Belt::Position at = belt.start + d * cint<int>(static_cast<int>(k));
            // Clearing the low four bits rounds down to the chunk corner for negative coordinates
            // too: 37 becomes 32, local 5, and -1 becomes -16, local 15.
            const Chunk::Position corner(static_cast<int>(at.x) & ~15, static_cast<int>(at.y) & ~15,
                                         static_cast<int>(at.z) & ~15);
            if (!chunkCorner || !(*chunkCorner == corner)) {
                chunk = world.getChunk(corner);
                chunkCorner = corner;
            }
            if (chunk)
                chunk->refreshBlock({static_cast<int>(at.x) - static_cast<int>(corner.x),
                                     static_cast<int>(at.y) - static_cast<int>(corner.y),
                                     static_cast<int>(at.z) - static_cast<int>(corner.z)});
        }
    }
    ChunkWindow* window = display.getChunkWindow();
    auto* conveyor = dynamic_cast<ConveyorBelt*>(&blockRegistry.getBlockByName("main:conveyorBelt"));
    if (!window || !conveyor) return;
    const uint32_t sprite = conveyor->getBeltSpriteForMeta(getSpriteMeta());
    VoxelTree& tree = window->getTree();
    // A sprite with voxelBit set goes into all eight children as it is; any other is a node whose
    // children are copied. The index of node stays the same, so whatever refers to it shows the
    // new sprite without being encoded again.
    for (uint32_t i = 0; i < 8; ++i)
        tree.setChildNode(node, i, (sprite & BlockAtlas::voxelBit) ? sprite : tree.getChildNode(sprite, i));
}

void World::updateBeltAnimations(WorldDisplay& display) {
    // A thread must not lock a std::shared_mutex it already holds, even in shared mode, so the
    // pointers are gathered first and used after the inner block ends.
    std::vector<std::pair<BeltView*, uint32_t>> shown;
    {
        std::shared_lock<std::shared_mutex> lock(beltViewLock);
        for (auto& [id, view] : beltViews) {
            auto sprite = beltViewSpriteIds.find(id);
            if (sprite == beltViewSpriteIds.end()) crash("Assertion failed: it != beltViewSpriteIds.end()");
            shown.emplace_back(&view, sprite->second);
        }
    }
    // Re-encoding a belt's blocks asks getBeltSprite, which takes the lock
    // itself; the views stay, as only this thread's world steps change them.
    for (auto& [view, node] : shown) view->updateAnimation(display, node);
}
