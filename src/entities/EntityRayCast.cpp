/*
 * Finds the first block a ray hits by stepping from cell to cell, across the nearest boundary each
 * time, and asking each block's own ray test. The direction is normalised first, so t, next and
 * delta are distances in blocks and compare directly with maxDistance.
 */
#include "entities/EntityRayCast.h"

#include <cmath>
#include <limits>

#include "World/World.h"
#include "blocks/Block.h"

EntityRayCast::Hit EntityRayCast::cast(World& world, const fixed3& origin, const glm::dvec3& direction,
                                       double maxDistance) {
    Hit result;
    double length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Written as a negation so that a NaN distance is refused too.
    if (!std::isfinite(length) || length < 1e-9 || !(maxDistance > 0)) return result;
    glm::dvec3 d = direction / length;
    glm::vec<3, fixed> dFixed(fixed(d.x), fixed(d.y), fixed(d.z));
    glm::dvec3 o(double(origin.x), double(origin.y), double(origin.z));

    Entity::BlockPosition cell = PhysicsEntity::cellOf(origin);
    // Distance along the ray to the next cell boundary on each axis, and
    // between boundaries.
    double next[3], delta[3];
    int stepOf[3];
    for (int a = 0; a < 3; ++a) {
        // With inside 0.25 and d 0.5, the next boundary is 0.75 * 2 = 1.5 away and later ones
        // follow every 2.
        double inside = double(origin[a].fract());
        if (d[a] > 0) {
            stepOf[a] = 1;
            delta[a] = 1.0 / d[a];
            next[a] = (1.0 - inside) * delta[a];
        } else if (d[a] < 0) {
            stepOf[a] = -1;
            delta[a] = -1.0 / d[a];
            next[a] = inside * delta[a];
        } else {
            stepOf[a] = 0;
            // Infinity keeps this axis from being chosen; a unit vector has at least one other
            // axis that moves.
            delta[a] = next[a] = std::numeric_limits<double>::infinity();
        }
    }
    double t = 0;
    while (t <= maxDistance) {
        Block* block = world.getBlockAt(cell);
        if (!block) return result;
        Side side = Side::West;
        RGBABytes color{};
        if (block->isIntersectedByRay(world, cell, origin, dFixed, side, color)) {
            result.hit = true;
            result.block = cell;
            result.side = side;
            result.color = color;
            // t is where the ray entered this cell, so the point lies on the cell's boundary, or
            // at the origin for the first cell.
            glm::dvec3 at = o + d * t;
            result.point = fixed3(fixed(at.x), fixed(at.y), fixed(at.z));
            return result;
        }
        // On a tie the higher axis steps first, and the other follows with t unchanged.
        int axis = next[0] < next[1] ? (next[0] < next[2] ? 0 : 2) : (next[1] < next[2] ? 1 : 2);
        t = next[axis];
        next[axis] += delta[axis];
        cell[axis] = cell[axis] + stepOf[axis];
    }
    return result;
}
