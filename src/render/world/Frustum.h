#pragma once
// The camera's view volume as five planes with inward normals: the far plane,
// then the four sides (the near plane is left out: the camera sits on it).
#include <array>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "render/world/Plane.h"

struct Frustum {
    // far, then the four sides
    std::array<Plane, 5> planes{};

    // True unless the box lies wholly behind one plane; the side planes are
    // tested first, as they cut away most boxes.
    bool containsBox(const BoundingBox<double>& box) const {
        for (int i = 1; i < 5; ++i)
            if (!planes[i].isBoxInFront(box)) return false;
        return planes[0].isBoxInFront(box);
    }

    // The volume seen through a view matrix whose inverse is given, from the
    // camera position, out to viewDistance: the camera looks along -z of its
    // view space with y up; halfHeight is the vertical half-extent at unit
    // distance (tan of half the field of view) and aspect width / height.
    static Frustum fromView(const glm::dmat4& inverseView, const glm::dvec3& camera, double viewDistance,
                            double halfHeight, double aspect) {
        const glm::dvec3 f(inverseView * glm::dvec4(0, 0, -1, 0));
        const glm::dvec3 u(inverseView * glm::dvec4(0, 1, 0, 0));
        const glm::dvec3 r(inverseView * glm::dvec4(1, 0, 0, 0));
        const double c = halfHeight, h = aspect * halfHeight;
        Frustum frustum;
        frustum.planes[0] = Plane::fromPointAndNormal(camera + f * viewDistance, -f);
        frustum.planes[1] = Plane::fromPointAndNormal(camera, glm::cross(f - h * r, u));
        frustum.planes[2] = Plane::fromPointAndNormal(camera, glm::cross(u, f + h * r));
        frustum.planes[3] = Plane::fromPointAndNormal(camera, glm::cross(r, f - c * u));
        frustum.planes[4] = Plane::fromPointAndNormal(camera, glm::cross(f + c * u, r));
        return frustum;
    }
};
