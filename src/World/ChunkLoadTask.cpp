/*
 * Loads one chunk on a worker, from its stored bytes or else from the world generator, and
 * publishes it when done. The constructor counts the load as pending and, given a window, creates
 * the encoder; execute() fills the cells, builds the grid and hands the chunk over; the destructor
 * ends the count.
 */
#include "World/ChunkLoadTask.h"

#include <algorithm>
#include <vector>

#include "World/Chunk.h"
#include "World/IChunkEncoder.h"
#include "World/IChunkWindow.h"
#include "World/LocalWorld.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "storage/AtomicDataStore.h"
#include "worldgen/WorldGenerator.h"

ChunkLoadTask::ChunkLoadTask(LocalWorld& world, std::shared_ptr<Chunk> chunk, IChunkWindow* window)
    : AsyncTask(PriorityClass::Secondary), hold(world.holdForJob()), world(world), chunk(std::move(chunk)),
      window(window) {
    world.pendingChunkLoads.fetch_add(1, std::memory_order_relaxed);
    if (window) this->chunk->encoder = window->createEncoder(this->chunk);
}

ChunkLoadTask::~ChunkLoadTask() {
    // An abandoned job drops the encoder itself, since Chunk::detach() leaves it alone while the
    // chunk is loading.
    if (window && !loaded) chunk->encoder.reset();
    world.pendingChunkLoads.fetch_sub(1, std::memory_order_relaxed);
}

bool ChunkLoadTask::isUnwanted() const { return chunk->isPurged() || world.isClosing(); }

std::optional<float> ChunkLoadTask::getRelativeDeadline(const PriorityContext& context) {
    if (isUnwanted()) return std::nullopt;
    const Chunk::Position& position = chunk->getPosition();
    glm::ivec3 at(position.x, position.y, position.z);
    // The smallest value wins, capped at 1: results of 0.4 and 0.7 give 0.4, and no functions give
    // 1.
    float deadline = 1.0f;
    for (const auto& function : context.deadlineFunctions) deadline = std::min(deadline, function(at));
    return deadline;
}

void ChunkLoadTask::execute() {
    if (isUnwanted()) return;

    std::vector<uint8_t> bytes;
    const char* damage = nullptr;
    AtomicDataStore::Entry stored = world.getStore().readEntry(chunk->getGridFilePath(), bytes, damage);
    // An entry that is found but empty counts as absent: the chunk is generated and not marked
    // damaged.
    if (stored == AtomicDataStore::Entry::Found && !bytes.empty()) {
        if (!chunk->deserializeSaved(bytes)) {
            chunk->markDamaged();
            Log::error(formatString("The chunk at $+ does not read whole from its \"$+\" ($+ bytes); it is kept "
                                    "as far as it read and will not be saved over.",
                                    chunk->getPosition(), chunk->getGridFilePath(), bytes.size()));
        }
    } else {
        world.getGenerator().generateChunk(*chunk);
        // Its stored bytes stay for whoever can recover them.
        if (stored == AtomicDataStore::Entry::Damaged) {
            chunk->markDamaged();
            Log::error(formatString("The chunk at $+ does not read from its \"$+\" ($+); it is generated anew and "
                                    "will not be saved over.",
                                    chunk->getPosition(), chunk->getGridFilePath(), damage));
        }
    }

    if (window) {
        chunk->gridOutdated.store(false);
        chunk->encoder->generateGrid(chunk->palette, chunk->cells);
        chunk->encoderReady.store(true);
    }
    loaded = true;
    // Comes after the cells and grid are complete, because clearing the loading flag opens the
    // chunk to other threads.
    chunk->markLoadingComplete();
    world.chunkLoaded(chunk);
    if (window) window->submitGeneratedChunk(chunk);
}
