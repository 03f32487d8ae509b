// Planes and the view frustum: distances and box tests at the edges, and the
// frustum of moving cameras against a direct test of points in view space.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "render/world/Frustum.h"
#include "render/world/Plane.h"

namespace frustum_test {

using Box = BoundingBox<double>;

TEST(PlaneTest, DistancesAndBoxesOnBothSides) {
    // The plane x + 2y = 5 (normal not of unit length) and the plane z = -3.
    const Plane slanted = Plane::fromPointAndNormal({1, 2, 7}, {1, 2, 0});
    EXPECT_DOUBLE_EQ(slanted.d, 5.0);
    EXPECT_DOUBLE_EQ(slanted.getDistanceOfPoint({1, 2, -40}), 0.0);
    EXPECT_DOUBLE_EQ(slanted.getDistanceOfPoint({0, 0, 0}), -5.0);
    EXPECT_DOUBLE_EQ(slanted.getDistanceOfPoint({5, 5, 0}), 10.0);
    const Plane floor = Plane::fromPointAndNormal({9, 9, -3}, {0, 0, 1});
    const struct {
        const char* what;
        const Plane& plane;
        Box box;
        bool inFront;
    } cases[] = {
        {"wholly in front", floor, {0, 0, -2, 1, 1, -1}, true},
        {"straddling", floor, {0, 0, -4, 1, 1, -2}, true},
        {"touching from behind", floor, {0, 0, -5, 1, 1, -3}, true},
        {"just behind", floor, {0, 0, -5, 1, 1, -3.001}, false},
        {"far behind", floor, {-9, -9, -90, 9, 9, -80}, false},
        // Corners of the box tested against the slanted plane: (3, 1) is on it.
        {"corner on the slanted plane", slanted, {2, 0, 0, 3, 1, 1}, true},
        {"corner just short of it", slanted, {2, 0, 0, 2.999, 1, 1}, false},
        {"centre behind, a corner in front", slanted, {-10, -10, 0, 4, 4, 1}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.plane.isBoxInFront(c.box), c.inFront) << c.what;
}

TEST(FrustumTest, ContainsWhatTheCameraSees) {
    // A camera at the origin looking along -z with a 90° field of view
    // (half-extent 1) at aspect 2, out to 100.
    const Frustum frustum = Frustum::fromView(glm::dmat4(1.0), {0, 0, 0}, 100.0, 1.0, 2.0);
    auto point = [](double x, double y, double z, double r = 0.01) { return Box{x - r, y - r, z - r, x + r, y + r, z + r}; };
    const struct {
        const char* what;
        Box box;
        bool contained;
    } cases[] = {
        {"straight ahead", point(0, 0, -10), true},
        {"near the right edge", point(19.5, 0, -10), true},
        {"past the right edge", point(20.5, 0, -10), false},
        {"past the left edge", point(-20.5, 0, -10), false},
        {"near the top edge", point(0, 9.5, -10), true},
        {"past the top edge", point(0, 10.5, -10), false},
        {"past the bottom edge", point(0, -10.5, -10), false},
        {"behind the camera", point(0, 0, 10), false},
        {"just before the far plane", point(0, 0, -99.5), true},
        {"beyond the far plane", point(0, 0, -100.5), false},
        {"a big box around the camera", {-50, -50, -50, 50, 50, 50}, true},
        {"a box reaching in from the right", {19, -1, -11, 40, 1, -9}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(frustum.containsBox(c.box), c.contained) << c.what;
}

TEST(FrustumTest, MovingCamerasAgreeWithViewSpace) {
    std::mt19937 random(41);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    int inside = 0, outside = 0;
    for (int camera = 0; camera < 40; ++camera) {
        const glm::dvec3 position(unit(random) * 1000, unit(random) * 1000, unit(random) * 100);
        glm::dmat4 view = glm::rotate(glm::dmat4(1.0), unit(random) * 3.2, glm::normalize(glm::dvec3(unit(random), unit(random), unit(random)) + 0.001));
        view = glm::translate(view, -position);
        const glm::dmat4 inverse = glm::inverse(view);
        const double halfHeight = std::tan(glm::radians(35.0 + 20 * unit(random)));
        const double aspect = 1.0 + 0.8 * (unit(random) + 1);
        const double distance = 64 + 200 * (unit(random) + 1);
        const Frustum frustum = Frustum::fromView(inverse, position, distance, halfHeight, aspect);
        for (int p = 0; p < 500; ++p) {
            const glm::dvec3 world = position + glm::dvec3(unit(random), unit(random), unit(random)) * distance * 1.2;
            const glm::dvec3 v(view * glm::dvec4(world, 1.0));
            const double depth = -v.z;
            // Points within a small margin of a plane are left out: either answer is right there.
            const double margin = 0.01;
            const double sx = std::abs(v.x) - aspect * halfHeight * depth, sy = std::abs(v.y) - halfHeight * depth;
            const double far = depth - distance;
            const bool near = std::abs(sx) < margin * (1 + depth) || std::abs(sy) < margin * (1 + depth) ||
                              std::abs(far) < margin || std::abs(depth) < margin;
            if (near) continue;
            const bool expected = depth > 0 && sx < 0 && sy < 0 && far < 0;
            const double r = 1e-6;
            EXPECT_EQ(frustum.containsBox({world.x - r, world.y - r, world.z - r, world.x + r, world.y + r, world.z + r}),
                      expected)
                << "camera " << camera << " point " << p;
            (expected ? inside : outside) += 1;
        }
    }
    // Both answers were exercised many times.
    EXPECT_GT(inside, 500);
    EXPECT_GT(outside, 500);
}

} // namespace frustum_test
