#pragma once
// A plane as a normal and the distance d along it: the points p with
// normal · p = d. Points and boxes on the side the normal points to are in
// front of it.
#include <cmath>

#include <glm/vec3.hpp>
#include <glm/geometric.hpp>

#include "core/BoundingBox.h"

struct Plane {
    glm::dvec3 normal{0.0};
    double d = 0;

    static Plane fromPointAndNormal(const glm::dvec3& point, const glm::dvec3& normal) {
        return {normal, glm::dot(normal, point)};
    }
    // Signed: positive in front, in units of the normal's length.
    double getDistanceOfPoint(const glm::dvec3& p) const { return glm::dot(normal, p) - d; }
    // True when any part of the box lies in front of the plane or on it.
    bool isBoxInFront(const BoundingBox<double>& box) const {
        const glm::dvec3 centre((box.minX + box.maxX) * 0.5, (box.minY + box.maxY) * 0.5, (box.minZ + box.maxZ) * 0.5);
        const double halfExtent = (std::abs(normal.x) * (box.maxX - box.minX) +
                                   std::abs(normal.y) * (box.maxY - box.minY) +
                                   std::abs(normal.z) * (box.maxZ - box.minZ)) / 2;
        return getDistanceOfPoint(centre) >= -halfExtent;
    }
};
