#include "entities/Explosion.h"

#include <algorithm>
#include <cmath>

#include "World/Chunk.h"
#include "World/LocalWorld.h"
#include "blocks/Block.h"
#include "core/Log.h"
#include "core/Sound.h"

namespace explosion {

// The chunks' corners from low to low + span on one axis; span may run
// across the wrap-around edge.
std::vector<cint<int>> chunkCorners(cint<int> low, int span) {
    cint<int> first = static_cast<int>(low) & ~15;
    cint<int> last = static_cast<int>(low + span) & ~15;
    int count = static_cast<int>(last - first) / 16 + 1;
    std::vector<cint<int>> corners;
    for (int k = 0; k < count; ++k) corners.push_back(first + 16 * k);
    return corners;
}

} // namespace explosion

Explosion::Explosion(LocalWorld& world, const Position& centre, double strength, int radius)
    : world(world), centre(centre), strength(strength), radius(std::clamp(radius, 0, maxRadius)) {
    Position low = centre - Position(this->radius, this->radius, this->radius);
    int span = 2 * this->radius;
    for (cint<int> z : explosion::chunkCorners(low.z, span))
        for (cint<int> y : explosion::chunkCorners(low.y, span))
            for (cint<int> x : explosion::chunkCorners(low.x, span)) chunks.push_back(world.requestChunk({x, y, z}));
}

bool Explosion::isReady() const {
    for (const ChunkHandle& handle : chunks)
        if (!handle->isReady()) return false;
    return true;
}

bool Explosion::explode() {
    if (!isReady()) return false;
    const float r = static_cast<float>(radius);
    for (int dz = -radius; dz <= radius; ++dz)
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                float d = std::sqrt(static_cast<float>(dx * dx + dy * dy + dz * dz));
                if (d > r) continue;
                Position cell = centre + Position(dx, dy, dz);
                Block* block = world.getBlockAt(cell);
                // Every chunk of the cube is held and ready.
                if (!block) crash("Explosion affecting an unloaded chunk.");
                // At the centre of a blast of radius 0 the ratio is not a
                // number, and nothing breaks.
                double ratio = static_cast<double>(d) / static_cast<double>(radius);
                if (ratio * strength >= static_cast<double>(block->getHardness()))
                    world.setBlockAt(cell, 0, 0, true);
            }
    world.playSound(Sound::explosion, centre, glm::vec3(0.0f));
    return true;
}
