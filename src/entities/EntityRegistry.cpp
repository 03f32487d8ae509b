/*
 * Maps type names to factories that build an entity and read its state. registerAllEntities must
 * run before createEntity can find a name, and after shutdown each lookup returns null until the
 * kinds are registered again.
 */
#include "entities/EntityRegistry.h"

#include "entities/ItemEntity.h"
#include "entities/MiningRigEntity.h"
#include "entities/Player.h"

EntityRegistry entityRegistry;

void EntityRegistry::registerAllEntities() {
    registerEntity<Player>("main:player");
    registerEntity<ItemEntity>("main:itemEntity");
    registerEntity<MiningRigEntity>("main:miningRigEntity");
}

void EntityRegistry::shutdown() {
    factories.clear();
}

std::shared_ptr<Entity> EntityRegistry::createEntity(World& world, const std::string& name, uint64_t id,
                                                     const uint8_t* state, uint64_t stateSize) const {
    auto found = factories.find(name);
    if (found == factories.end()) return nullptr;
    return found->second(world, id, state, stateSize);
}
