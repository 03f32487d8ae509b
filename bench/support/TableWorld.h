#pragma once
// A world that holds only a block table, for benchmarks that run the terrain
// generators without storage or players; names no block has yet stand for air.
#include <memory>
#include <string>
#include <vector>

#include "World/Chunk.h"
#include "World/World.h"

class TableWorld : public World {
public:
    explicit TableWorld(const std::vector<std::string>& table) { onBlockTableLoaded(table); }
    uint64_t getWorldTime() const override { return 0; }
    void onChunkRequested(std::shared_ptr<Chunk>) override {}
    void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode>) override {}
    bool canPurgeChunk(Chunk&) override { return true; }
};
