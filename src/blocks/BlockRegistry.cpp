#include "blocks/BlockRegistry.h"

#include <algorithm>

#include "core/Log.h"

BlockRegistry blockRegistry;

void BlockRegistry::registerAllBlocks() {}
void BlockRegistry::shutdown() {}
void BlockRegistry::loadBoxesOnServer() { Log::info("Loading block collision boxes..."); }

void BlockRegistry::assignBlockIds(std::vector<std::string>& table) const {
    for (const auto& [name, block] : blocksByName)
        if (std::find(table.begin(), table.end(), name) == table.end()) table.push_back(name);
}
