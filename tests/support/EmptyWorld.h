#pragma once
// A world of no content for the tests: it loads, generates and purges
// nothing, and its clock stands still unless a test sets it.
#include <cstdint>
#include <memory>

#include "World/World.h"

namespace testutil {

class EmptyWorld : public World {
public:
    uint64_t getWorldTime() const override { return worldTime; }
    void onChunkRequested(std::shared_ptr<Chunk>) override {}
    bool canPurgeChunk(Chunk&) override { return true; }
    void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode>) override {}

    uint64_t worldTime = 0;
};

} // namespace testutil
