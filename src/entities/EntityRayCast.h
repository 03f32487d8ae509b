#pragma once
// The ray that players interact and dig with: cell by cell from the origin
// along the direction, asking each block's ray test, up to a distance. A
// ray that reaches a block that is not known ends without a hit.
#include <glm/vec3.hpp>

#include "core/RGBABytes.h"
#include "core/Side.h"
#include "entities/PhysicsEntity.h"

class World;

class EntityRayCast {
public:
    struct Hit {
        bool hit = false;
        Entity::BlockPosition block{0, 0, 0};
        Side side = Side::West;
        RGBABytes color{};
        fixed3 point{fixed(), fixed(), fixed()};
    };

    // The direction need not be a unit vector; a zero or non-finite one hits
    // nothing.
    static Hit cast(World& world, const fixed3& origin, const glm::dvec3& direction, double maxDistance);
};
