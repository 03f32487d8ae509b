#pragma once
// A world of the tests' own with a block table and a settable clock, and
// block names filed in the block registry, for the world generation tests.
#include <cstdint>
#include <string>
#include <vector>

#include "World/World.h"
#include "blocks/BlockRegistry.h"

namespace testutil {

class TableWorld : public World {
public:
    explicit TableWorld(const std::vector<std::string>& blockTable) { onBlockTableLoaded(blockTable); }
    uint64_t getWorldTime() const override { return worldTime; }
    uint64_t worldTime = 0;
};

// Files the names as registered blocks for the lifetime of the object. Only
// the names count here: the blocks themselves are never looked at.
class ScopedBlockNames {
public:
    explicit ScopedBlockNames(std::vector<std::string> blockNames) : names(std::move(blockNames)) {
        for (const std::string& name : names) blockRegistry.blocksByName.emplace(name, nullptr);
    }
    ~ScopedBlockNames() {
        for (const std::string& name : names) blockRegistry.blocksByName.erase(name);
    }
    ScopedBlockNames(const ScopedBlockNames&) = delete;
    ScopedBlockNames& operator=(const ScopedBlockNames&) = delete;

private:
    std::vector<std::string> names;
};

} // namespace testutil
