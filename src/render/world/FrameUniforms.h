#pragma once
// The per-frame uniforms of the world programs (496 bytes, column-major
// float matrices) and the frame's sizes: the render size, the 16 × 16-pixel
// light tiles and their depth clusters, the projection and the camera's voxel
// position.
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

struct FrameUniforms {
    glm::mat4 projection{1.0f};
    glm::mat4 view{1.0f};
    // inverse of projection × view
    glm::mat4 inverseViewProjection{1.0f};
    glm::mat4 skyTransform{1.0f};
    glm::mat4 inverseSkyTransform{1.0f};
    glm::mat4 displayMatrix{1.0f};
    glm::vec3 ambientColor{0.0f};
    uint32_t unused396 = 0;
    // floor(position × 8)
    glm::ivec3 cameraVoxel{0};
    uint32_t unused412 = 0;
    // position × 8 − cameraVoxel, each in [0, 1)
    glm::vec3 cameraFraction{0.0f};
    uint32_t unused428 = 0;
    glm::uvec2 lightTiles{0};
    glm::uvec2 renderSize{0};
    float solarAngle = 0;
    // view distance in blocks − 16
    float fogStart = 0;
    float altitude = 0;
    float viewDistance = 0;
    float cloudCover = 0;
    uint32_t ticks = 0;
    uint32_t featureBits = 0;
    float displayLevel1 = 0;
    float displayLevel2 = 0;
    uint32_t unused484[3] = {0, 0, 0};

    // Feature bits.
    static constexpr uint32_t ambientOcclusionBit = 1, shadowsBit = 2, specularBit = 4;
    static constexpr uint32_t settingsFeatureBits(bool ambientOcclusion, bool shadows, bool specular) {
        return (ambientOcclusion ? ambientOcclusionBit : 0u) | (shadows ? shadowsBit : 0u) |
               (specular ? specularBit : 0u);
    }
    static constexpr uint32_t depthSlices = 48;

    // The right-handed perspective with depth −1 to 1 and y flipped: near
    // 0.1, far = view distance + 39, c = tan(fov × 0.017452778 / 2).
    static glm::mat4 makeProjection(float fovDegrees, float aspect, float viewDistanceBlocks);
    // The camera's voxel and the fraction inside it; a position too far to
    // name a voxel is pinned to the nearest voxel that exists.
    void setCamera(const glm::dvec3& position);
    // Tiles of 16 × 16 pixels, rounded up.
    static glm::uvec2 tilesOf(glm::uvec2 size) { return {(size.x + 15) / 16, (size.y + 15) / 16}; }
    // The world passes' size: the swapchain's, scaled by the resolution
    // setting in percent (unsigned arithmetic).
    static glm::uvec2 renderExtentOf(glm::uvec2 swapchain, uint32_t percent) {
        return {static_cast<uint32_t>(uint64_t(swapchain.x) * percent / 100),
                static_cast<uint32_t>(uint64_t(swapchain.y) * percent / 100)};
    }
    static uint64_t clustersOf(glm::uvec2 tiles) { return uint64_t(tiles.x) * tiles.y * depthSlices; }
    // A half turn about the view's vertical axis: the third-person camera
    // looks back at the player.
    static glm::mat4 halfTurn() {
        glm::mat4 r(1.0f);
        r[0][0] = -1.0f;
        r[2][2] = -1.0f;
        return r;
    }
};

static_assert(sizeof(FrameUniforms) == 496);
