/*
 * Owns the selectable world types; a pointer from getByID lasts until shutdown or until its id is
 * registered again.
 */
#include "worldgen/WorldTypeRegistry.h"

#include "worldgen/FlatWorldType.h"
#include "worldgen/SurvivalWorldType.h"

WorldTypeRegistry worldTypeRegistry;

void WorldTypeRegistry::registerAllWorldTypes() {
    // getIDs lists the types in this order.
    registerWorldType<SurvivalWorldType>("main:survival");
    registerWorldType<FlatWorldType>("main:flat");
}

void WorldTypeRegistry::shutdown() {
    types.clear();
    ids.clear();
}

WorldType* WorldTypeRegistry::getByID(const std::string& id) const {
    auto found = types.find(id);
    return found == types.end() ? nullptr : found->second.get();
}
