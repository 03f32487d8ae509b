#include "entities/Entity.h"

#include "World/LocalWorld.h"
#include "core/Log.h"

Entity::Entity(World& world, std::string typeName, uint64_t id)
    : world(world), typeName(std::move(typeName)), id(id) {}

Entity::~Entity() = default;

bool Entity::wouldCollideWith(Block&, const BlockPosition&) {
    return false;
}

bool Entity::acceptsFromClient(const void*, uint64_t) const {
    return true;
}

void Entity::sendMessage(const void* data, uint64_t size) {
    world.sendMessageToEntity(id, data, size);
}

void Entity::despawn() {
    auto* local = dynamic_cast<LocalWorld*>(&world);
    if (!local) crash("despawn() called on a remote world!");
    alive = false;
    local->despawnEntity(id);
    local->sendDeleteEntityMessageToClients(id);
}
