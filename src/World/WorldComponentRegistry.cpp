/*
 * Keeps the list of component kinds and builds one component of each from the store. Registration
 * fixes the index of a kind, so it has to come before loading. Each loader then derives the entry
 * name, reads the bytes, constructs the component and records the name and index in it, logging
 * any read error.
 */
#include "World/WorldComponentRegistry.h"

#include <algorithm>

#include "World/DataWiring.h"
#include "World/ElectricWiring.h"
#include "World/FluidWiring.h"
#include "core/Format.h"
#include "core/Log.h"
#include "storage/AtomicDataStore.h"

WorldComponentRegistry worldComponentRegistry;

void WorldComponentRegistry::registerAllComponents() {
    // The order decides the indexes: each kind takes the loader count at its turn, so an empty
    // registry gives 0, 1 and 2.
    registerComponent<ElectricWiring>();
    registerComponent<FluidWiring>();
    registerComponent<DataWiring>();
}

void WorldComponentRegistry::shutdown() {
    // Both lists go together, because the index of a kind is its position in either.
    loaders.clear();
    names.clear();
}

void WorldComponentRegistry::loadComponents(AtomicDataStore& store, const std::string& baseDir,
                                            std::vector<std::unique_ptr<WorldComponent>>& out) const {
    out.reserve(out.size() + loaders.size());
    for (const Loader& loader : loaders) out.push_back(loader(store, baseDir));
}

// Only the first colon splits: "a:b" under "d" gives "d/comp_a.b.dat", while plain "a" gives
// "d/comp_a.a.dat".
std::string WorldComponentRegistry::getFileName(const std::string& baseDir, const std::string& compName) {
    size_t colon = compName.find(':');
    std::string prefix = colon == std::string::npos ? compName : compName.substr(0, colon);
    std::string name = colon == std::string::npos ? compName : compName.substr(colon + 1);
    return baseDir + "/comp_" + prefix + "." + name + ".dat";
}

void WorldComponentRegistry::readState(AtomicDataStore& store, const std::string& fileName,
                                       std::vector<uint8_t>& bytes) {
    // A missing entry leaves the bytes empty: the component starts empty.
    if (!store.read(fileName, bytes)) bytes.clear();
}

void WorldComponentRegistry::finishLoading(WorldComponent& component, std::string fileName, int index,
                                           size_t byteCount) {
    component.fileName = std::move(fileName);
    component.componentIndex = index;
    // The message takes the name from the component, as the parameter has been moved from.
    if (!component.loadError.empty())
        Log::error(formatString("The world component \"$+\" does not read ($+ bytes: $+); it starts empty.",
                                component.fileName, byteCount, component.loadError));
}

std::vector<std::string>
WorldComponentRegistry::reportUnknownComponentFiles(const std::vector<std::string>& storeNames) const {
    std::vector<std::string> unknown;
    for (const std::string& name : storeNames) {
        if (name.rfind("wgrid/", 0) != 0) continue;
        size_t slash = name.rfind('/');
        std::string file = name.substr(slash + 1);
        // Nine is the length of "comp_" plus ".dat", which keeps the suffix offset from
        // underflowing on short names.
        if (file.rfind("comp_", 0) != 0 || file.size() < 9 || file.compare(file.size() - 4, 4, ".dat") != 0) continue;
        // Rebuilds the whole entry name in the same directory for each registered kind, so the
        // naming rule stays in getFileName alone.
        bool known = std::any_of(names.begin(), names.end(), [&](const std::string& kind) {
            return getFileName(name.substr(0, slash), kind) == name;
        });
        if (known) continue;
        unknown.push_back(name);
        Log::warn(formatString("The world holds \"$+\", the state of a world component this build does not know; "
                               "it is kept as it is.",
                               name));
    }
    return unknown;
}
