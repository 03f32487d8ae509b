#include "worldgen/WorldTypeRegistry.h"

WorldTypeRegistry worldTypeRegistry;

void WorldTypeRegistry::registerAllWorldTypes() {}

void WorldTypeRegistry::shutdown() { types.clear(); }

WorldType* WorldTypeRegistry::getByID(const std::string& id) const {
    auto found = types.find(id);
    return found == types.end() ? nullptr : found->second.get();
}
