#include "devtool/GeneratorWorld.h"

#include <algorithm>
#include <vector>

#include "storage/AtomicDataStore.h"
#include "storage/WorldIndex.h"
#include "worldgen/SurvivalWorldGenerator.h"
#include "worldgen/SurvivalWorldType.h"
#include "worldgen/WorldTypeSettings.h"

GeneratorWorld::GeneratorWorld(const std::string& path) {
    AtomicDataStore store;
    if (!store.open(path)) {
        fatalError = store.getError();
        return;
    }
    std::vector<uint8_t> bytes;
    if (!store.read("windex.dat", bytes)) {
        fatalError = "The world has no header.";
        return;
    }
    WorldIndex index;
    if (index.deserialize(bytes.data(), bytes.size(), fatalError, false) == 0) return;
    index.syncBlockTable();
    settings = index.loadWorldTypeSettings(fatalError);
    if (!settings) return;

    std::vector<std::string> table = index.getBlockTable();
    // Blocks the survival stages place that this build does not register yet
    // stand for air, as names no block has do in any world's table.
    if (dynamic_cast<const SurvivalWorldType::Settings*>(settings.get())) {
        for (const std::string& name : SurvivalWorldGenerator::getBlockNames())
            if (std::find(table.begin(), table.end(), name) == table.end()) table.push_back(name);
    }
    onBlockTableLoaded(table);
    generator = settings->makeWorldGenerator(*this);
}

GeneratorWorld::~GeneratorWorld() = default;
