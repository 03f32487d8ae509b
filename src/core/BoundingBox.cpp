/*
 * Finds the face where a line meets a box by intersecting it with all six face planes and keeping
 * the smallest t.
 */
#include "core/BoundingBox.h"

#include "core/Log.h"

void crashInvalidBoxSide() { crash("BoundingBox::getSideValue() given invalid side number"); }

template <>
std::optional<Side> BoundingBox<fixed>::getSideIntersectedByRay(const glm::dvec3& origin,
                                                                const glm::dvec3& direction) const {
    const double mins[3] = {double(minX), double(minY), double(minZ)};
    const double maxs[3] = {double(maxX), double(maxY), double(maxZ)};
    std::optional<Side> best;
    double bestT = 0;
    for (Side side : Side::all) {
        int k = side.axis();
        // A line parallel to the face divides by zero; the infinite or NaN point then fails the
        // bounds test.
        double t = (double(getSideValue(side)) - origin[k]) / direction[k];
        glm::dvec3 point = origin + t * direction;
        bool inside = true;
        for (int j = 0; j < 3; ++j) {
            if (j == k) continue;
            // Rounding to float absorbs tiny errors at edges: 1.000000001 becomes 1 and still
            // meets a maximum of 1.
            double component = static_cast<float>(point[j]);
            if (!(component >= mins[j] && component <= maxs[j])) inside = false;
        }
        if (inside && (!best || t < bestT)) {
            best = side;
            bestT = t;
        }
    }
    return best;
}
