/*
 * Requests the chunks around a decoration on construction and then places its blocks through the
 * world. place does not look at the ready flag, so callers ask isReady first.
 */
#include "worldgen/LiveSculptor.h"

#include "World/Chunk.h"
#include "World/ChunkHandle.h"
#include "World/LocalWorld.h"

LiveSculptor::LiveSculptor(LocalWorld& world, const World::Position& position, int height) : world(world) {
    // Chunk origins: coordinates rounded down to multiples of 16.
    auto low = [](cint<int> v) { return v - (static_cast<int>(v) & 15); };
    World::Position from(low(position.x - 8), low(position.y - 8), low(position.z));
    World::Position to(low(position.x + 7), low(position.y + 7), low(position.z + height));
    // Both ends are multiples of 16, so the steps meet `to` exactly. With position.x = 5, x runs
    // from -16 to 0, two chunks.
    for (cint<int> z = from.z;; z += 16) {
        for (cint<int> y = from.y;; y += 16) {
            for (cint<int> x = from.x;; x += 16) {
                // The handle goes at once; asking starts the load.
                std::shared_ptr<Chunk> chunk = world.requestChunk({x, y, z});
                if (!chunk || !chunk->isReady()) ready = false;
                if (x == to.x) break;
            }
            if (y == to.y) break;
        }
        if (z == to.z) break;
    }
}

void LiveSculptor::place(const World::Position& position, const std::string& blockName, uint8_t meta) {
    world.setBlockAt(position, blockName, meta, true);
}
