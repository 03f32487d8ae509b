#pragma once
// An entity that keeps the chunks around it loaded (the player, the drill
// head): the local world asks it once per frame for a priority function of
// chunk positions.
#include <functional>
#include <vector>
#include <glm/vec3.hpp>

class Entity;

class IChunkInterestedEntity {
public:
    explicit IChunkInterestedEntity(Entity& entity) : entity(entity) {}
    virtual ~IChunkInterestedEntity() = default;

    // Appends one function (block position of a chunk -> priority, lower
    // first) and answers whether the interest changed since the last call.
    virtual bool registerInterests(std::vector<std::function<float(glm::ivec3)>>& out) = 0;

    Entity& getEntity() const { return entity; }

private:
    Entity& entity;
};
