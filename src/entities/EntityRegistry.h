#pragma once
// Entity kinds by type name, for clients that learn of an entity from their
// host (hosts build their entities directly).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

class Entity;
class World;

class EntityRegistry {
public:
    using Factory =
        std::function<std::shared_ptr<Entity>(World& world, uint64_t id, const uint8_t* state, uint64_t stateSize)>;

    // "main:player", "main:itemEntity", "main:miningRigEntity".
    void registerAllEntities();
    void shutdown();

    // The kind's entity, its state read from the bytes when given; empty for
    // a name that is not registered.
    std::shared_ptr<Entity> createEntity(World& world, const std::string& name, uint64_t id, const uint8_t* state,
                                         uint64_t stateSize) const;

private:
    // A factory of T(world, name, id); a short or bad state record leaves the
    // entity with what was read.
    template <typename T>
    void registerEntity(const std::string& name) {
        factories[name] = [name](World& world, uint64_t id, const uint8_t* state, uint64_t stateSize) {
            std::shared_ptr<T> entity = std::make_shared<T>(world, name, id);
            if (state) entity->deserializeState(state, stateSize);
            return std::shared_ptr<Entity>(entity);
        };
    }

    std::unordered_map<std::string, Factory> factories;
};

extern EntityRegistry entityRegistry;
