#pragma once
// A world of the tests' own with a block table and a settable clock, and
// block names filed in the block registry, for the world generation tests.
#include <cstdint>
#include <string>
#include <vector>

#include "World/World.h"
#include "blocks/AirBlock.h"
#include "blocks/BlockRegistry.h"
#include "support/EmptyWorld.h"

namespace testutil {

// Files the names as registered blocks (plain stand-ins: only the names count
// here). The outermost object sets the registry up with its air block and
// empties it again when it goes; an inner one adds the names missing.
class ScopedBlockNames {
public:
    explicit ScopedBlockNames(const std::vector<std::string>& names) : owner(!blockRegistry.isValidBlock("main:air")) {
        if (owner) blockRegistry.registerAllBlocks();
        for (const std::string& name : names)
            if (!blockRegistry.isValidBlock(name)) blockRegistry.registerBlock<AirBlock>(name);
    }
    ~ScopedBlockNames() {
        if (owner) blockRegistry.shutdown();
    }
    ScopedBlockNames(const ScopedBlockNames&) = delete;
    ScopedBlockNames& operator=(const ScopedBlockNames&) = delete;

private:
    bool owner;
};

// Names of its table that no block has stand for air, as in a real world.
class TableWorld : public EmptyWorld {
public:
    explicit TableWorld(const std::vector<std::string>& blockTable) : registry({}) { onBlockTableLoaded(blockTable); }
    // The table of a new world: "main:air", then every block of the catalogue.
    TableWorld() : registry({}) {
        std::vector<std::string> table = {"main:air"};
        blockRegistry.assignBlockIds(table);
        onBlockTableLoaded(table);
    }

private:
    ScopedBlockNames registry;
};

} // namespace testutil
