#pragma once
// The authoritative world, base of the world hosts. So far: its store and
// generator, from which its chunks load on the worker pool, and its grid
// nodes, which it marks loaded on the pool.
#include <memory>

#include "World/World.h"
#include "storage/AtomicDataStore.h"
#include "worldgen/WorldGenerator.h"

class LocalWorld : public World {
public:
    LocalWorld();
    ~LocalWorld() override;

    AtomicDataStore& getStore() { return store; }
    WorldGenerator& getGenerator() { return *generator; }

    // Hands a ChunkLoadTask (with the chunk window, if any) to the pool.
    void onChunkRequested(std::shared_ptr<Chunk> chunk) override;
    // Hands the pool a job (deadline 0, class 2) that marks the node loaded.
    void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) override;
    // A chunk finished loading; on the load job's worker thread.
    virtual void onChunkLoaded(std::shared_ptr<Chunk> chunk);

protected:
    std::unique_ptr<WorldGenerator> generator;
    AtomicDataStore store;
};
