/*
 * Provides what entities share: sending messages through the world by id, leaving the world, and
 * owning one light. The light is a slot in the shown world's lighting stage, which may be absent,
 * so the stage is looked up on each use. Despawning and deletion by the host both release it.
 */
#include "entities/Entity.h"

#include "World/LocalWorld.h"
#include "core/ClientServices.h"
#include "core/ILightingStage.h"
#include "core/Log.h"

namespace {

ILightingStage* shownLighting() {
    return clientServices.worldLighting ? clientServices.worldLighting() : nullptr;
}

} // namespace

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
    // Cleared before the world is told, so isAlive() already answers false during the calls below.
    alive = false;
    local->despawnEntity(id);
    local->sendDeleteEntityMessageToClients(id);
    putLightOut();
}

void Entity::onDeletedByHost() {
    putLightOut();
}

void Entity::putLightOut() {
    if (!light) return;
    if (ILightingStage* stage = shownLighting()) {
        stage->releaseLightSource(*light);
        // Forgetting the slot keeps a second call from releasing it again.
        light.reset();
    }
}

void Entity::setEntityLight(const LightSource& source) {
    ILightingStage* stage = shownLighting();
    if (!stage) return;
    if (light)
        stage->setLightSource(*light, source);
    else
        light = stage->addLightSource(source);
}
