// The frame's sizes and uniforms: record layout, render size and light tiles,
// the projection's elements, and the camera's voxel split.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "render/world/FrameUniforms.h"

namespace frame_uniforms_test {

TEST(FrameUniformsTest, RecordOffsetsAreThoseTheProgramsRead) {
    EXPECT_EQ(offsetof(FrameUniforms, view), 64u);
    EXPECT_EQ(offsetof(FrameUniforms, inverseViewProjection), 128u);
    EXPECT_EQ(offsetof(FrameUniforms, skyTransform), 192u);
    EXPECT_EQ(offsetof(FrameUniforms, inverseSkyTransform), 256u);
    EXPECT_EQ(offsetof(FrameUniforms, displayMatrix), 320u);
    EXPECT_EQ(offsetof(FrameUniforms, ambientColor), 384u);
    EXPECT_EQ(offsetof(FrameUniforms, cameraVoxel), 400u);
    EXPECT_EQ(offsetof(FrameUniforms, cameraFraction), 416u);
    EXPECT_EQ(offsetof(FrameUniforms, lightTiles), 432u);
    EXPECT_EQ(offsetof(FrameUniforms, renderSize), 440u);
    EXPECT_EQ(offsetof(FrameUniforms, solarAngle), 448u);
    EXPECT_EQ(offsetof(FrameUniforms, fogStart), 452u);
    EXPECT_EQ(offsetof(FrameUniforms, altitude), 456u);
    EXPECT_EQ(offsetof(FrameUniforms, viewDistance), 460u);
    EXPECT_EQ(offsetof(FrameUniforms, cloudCover), 464u);
    EXPECT_EQ(offsetof(FrameUniforms, ticks), 468u);
    EXPECT_EQ(offsetof(FrameUniforms, featureBits), 472u);
    EXPECT_EQ(offsetof(FrameUniforms, displayLevel1), 476u);
    EXPECT_EQ(offsetof(FrameUniforms, displayLevel2), 480u);
}

TEST(FrameUniformsTest, RenderSizeTilesAndClusters) {
    const struct {
        glm::uvec2 window;
        uint32_t percent;
        glm::uvec2 render, tiles;
        uint64_t clusters;
    } cases[] = {
        {{1280, 720}, 50, {640, 360}, {40, 23}, 40 * 23 * 48},
        {{1920, 1080}, 100, {1920, 1080}, {120, 68}, 391680},
        {{1920, 1080}, 50, {960, 540}, {60, 34}, 2040 * 48},
        {{1600, 800}, 100, {1600, 800}, {100, 50}, 240000},
        {{1601, 799}, 100, {1601, 799}, {101, 50}, 101 * 50 * 48}, // rounded up
        {{7, 3}, 10, {0, 0}, {0, 0}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FrameUniforms::renderExtentOf(c.window, c.percent), c.render) << c.window.x << "x" << c.window.y;
        EXPECT_EQ(FrameUniforms::tilesOf(c.render), c.tiles) << c.window.x << "x" << c.window.y;
        EXPECT_EQ(FrameUniforms::clustersOf(c.tiles), c.clusters);
    }
    // Groups of 256 clusters per dispatch at 1920 × 1080.
    EXPECT_EQ((FrameUniforms::clustersOf({120, 68}) + 255) / 256, 1530u);
}

TEST(FrameUniformsTest, ProjectionUsesTheGivenDegreeFactorAndFarPlane) {
    const glm::mat4 p = FrameUniforms::makeProjection(70.0f, 2.0f, 256.0f);
    const float c = std::tan(70.0f * 0.017452778f / 2.0f);
    const float far = 256.0f + 39.0f;
    EXPECT_FLOAT_EQ(p[0][0], 1.0f / (2.0f * c));
    EXPECT_FLOAT_EQ(p[1][1], -1.0f / c);
    EXPECT_FLOAT_EQ(p[2][2], -(far + 0.1f) / (far - 0.1f));
    EXPECT_FLOAT_EQ(p[2][3], -1.0f);
    EXPECT_FLOAT_EQ(p[3][2], -(2.0f * far * 0.1f) / (far - 0.1f));
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            const bool set = (col == row && col < 3) || (col == 2 && row == 3) || (col == 3 && row == 2);
            if (!set) {
                EXPECT_EQ(p[col][row], 0.0f) << col << "," << row;
            }
        }
    // Depth -1 at the near plane and 1 at the far plane.
    auto depth = [&](float z) {
        glm::vec4 clip = p * glm::vec4(0, 0, -z, 1);
        return clip.z / clip.w;
    };
    EXPECT_NEAR(depth(0.1f), -1.0f, 1e-5f);
    EXPECT_NEAR(depth(far), 1.0f, 1e-5f);
}

TEST(FrameUniformsTest, CameraSplitsIntoVoxelAndFraction) {
    const struct {
        glm::dvec3 position;
        glm::ivec3 voxel;
        glm::vec3 fraction;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{1.5, -0.0625, 10.1875}, {12, -1, 81}, {0, 0.5f, 0.5f}},
        {{-1e-12, 1000000.25, -268435456}, {-1, 8000002, -2147483647 - 1}, {std::nextafter(1.0f, 0.0f), 0, 0}},
        {{1e12, -1e12, 0.124}, {2147483647, -2147483647 - 1, 0}, {std::nextafter(1.0f, 0.0f), 0, 0.992f}},
    };
    for (const auto& c : cases) {
        FrameUniforms uniforms;
        uniforms.setCamera(c.position);
        EXPECT_EQ(uniforms.cameraVoxel, c.voxel) << c.position.x;
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(uniforms.cameraFraction[axis], c.fraction[axis], 1e-4f) << c.position.x << " axis " << axis;
            EXPECT_GE(uniforms.cameraFraction[axis], 0.0f);
            EXPECT_LT(uniforms.cameraFraction[axis], 1.0f);
        }
    }
}

} // namespace frame_uniforms_test
