/*
 * Computes the projection matrix and splits the camera position into a whole voxel and a fraction,
 * which keeps fine detail that a single float would lose far from the origin.
 */
#include "render/world/FrameUniforms.h"

#include <cmath>
#include <limits>

glm::mat4 FrameUniforms::makeProjection(float fovDegrees, float aspect, float viewDistanceBlocks) {
    const float c = std::tan(fovDegrees * 0.017452778f / 2.0f);
    const float near = 0.1f, far = viewDistanceBlocks + 39.0f;
    glm::mat4 p(0.0f);
    p[0][0] = 1.0f / (aspect * c);
    p[1][1] = -1.0f / c;
    p[2][2] = -(far + near) / (far - near);
    p[2][3] = -1.0f;
    p[3][2] = -(2.0f * far * near) / (far - near);
    return p;
}

void FrameUniforms::setCamera(const glm::dvec3& position) {
    for (int axis = 0; axis < 3; ++axis) {
        // Floor rounds down for negatives too: -0.1 becomes -0.8, so voxel -1 and fraction 0.2.
        double voxel = std::floor(position[axis] * 8.0);
        const double low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
        // Written as a negation so that NaN, which fails every comparison, is pinned as well;
        // casting it to an integer would be undefined.
        if (!(voxel >= low)) voxel = low;
        if (voxel > high) voxel = high;
        cameraVoxel[axis] = static_cast<int32_t>(voxel);
        // In single precision a fraction just below 1 may round up to it.
        float fraction = static_cast<float>(position[axis] * 8.0 - voxel);
        if (!(fraction >= 0.0f)) fraction = 0.0f;
        cameraFraction[axis] = fraction < 1.0f ? fraction : std::nextafter(1.0f, 0.0f);
    }
}
