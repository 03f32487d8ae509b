#pragma once
// The first stage: the world ray marched through the chunk window's voxel
// tree for every pixel, with the sky behind it. Owns its uniforms (sky
// transforms, sky colour, window size, eye altitude, view distance, display
// value, fxaa), its set with the two sky cube maps and the block tints of its
// drawer. Ahead of the draws a compute pass finds how far the rays of each
// small block of pixels run through empty space; they start there. The draws
// cover each block by itself: the blocks whose rays all end without meeting
// anything by a sky program alone, the others by the terrain program, each
// pixel once. Both write the depth.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "render/world/BlockTintManager.h"
#include "render/world/PipelineStage.h"

namespace Vk {
class Buffer;
class BufferView;
class DescriptorPool;
class DescriptorSet;
} // namespace Vk

class TerrainStage : public DrawStage {
public:
    struct Uniforms {
        glm::mat4 skyTransform{1.0f};
        glm::mat4 inverseSkyTransform{1.0f};
        glm::vec3 skyColor{0.0f};
        float unused140 = 0;
        glm::vec2 windowSize{0.0f};
        float eyeAltitude = 0;
        float viewDistance = 0;
        int32_t displayValue = 0;
        int32_t fxaa = 0;
        // Voxels above the camera voxel's corner: the tree holds nothing higher (set with the
        // tree's writes of the frame).
        float contentTop = 0;
        // The fine columns the sun's rays read each side of the camera's (see fineGrid): none
        // while the fine tops are out of date.
        int32_t fineHalfGrid = 0;
    };

    TerrainStage(FrameDrawer& drawer, std::shared_ptr<Vk::DescriptorSet> frameSet);
    ~TerrainStage() override;

    void onFrameBegins() override;
    void onFrameEnds() override;
    // The tree's pending writes, the rays' starts, then the draw.
    void recordStageCommands(Vk::CommandBuffer& primary) override;

    // The side of the pixel blocks whose rays start together (as in voxelTree.glsl).
    static constexpr uint32_t rayBlockPixels = 16;
    // The side of the grid of 128 x 128-voxel columns round the camera whose content tops the rays
    // going up read (as in voxelTree.glsl); they lie ahead of the blocks' starts in one buffer.
    static constexpr int columnGrid = 64;
    // The same for the sun's rays at a finer grain: columns of fineColumn x fineColumn voxels round
    // the camera's 128-voxel cell, to cells of fineFull voxels, heights from that cell's corner,
    // after the coarse ones in the buffer (as in voxelTree.glsl). They cost much more to find, so
    // only once the tree held still for a frame, and at most every fineFrames frames: the rays use
    // none while they are out of date.
    static constexpr int fineColumn = 16, fineGrid = 256, fineFull = 8, fineFrames = 8;
    // The blocks across and down a render target of this size.
    static glm::uvec2 blockGrid(VkExtent2D extent);
    // Off, every ray starts at the camera (the same picture, more steps).
    void setEmptySpaceSkipping(bool on) { skipsEmptySpace = on; }

    BlockTintManager& getTintManager() { return tintManager; }
    // From the camera, the world and the settings.
    static Uniforms computeUniforms(FrameDrawer& drawer);

private:
    std::shared_ptr<Vk::DescriptorSet> frameSet;
    BlockTintManager tintManager;
    std::shared_ptr<Vk::DescriptorPool> descriptorPool;
    std::shared_ptr<Vk::Buffer> uniformBuffer;
    std::shared_ptr<Vk::DescriptorSet> terrainSet;
    std::shared_ptr<Vk::Buffer> startBuffer;
    // The frame's column tops, copied ahead of the blocks' starts.
    std::shared_ptr<Vk::Buffer> columnBuffer;
    std::vector<int32_t> columnTops, fineTops;
    // What the tops were found for: the tree's change count and the camera voxel.
    std::optional<std::pair<uint64_t, glm::ivec3>> topsFor;
    float contentTop = 0;
    // The same for the fine tops: the tree's change count and the camera's 128-voxel cell; the
    // frames since they were last found; the tree's change count at the last frame.
    std::optional<std::pair<uint64_t, glm::ivec3>> fineTopsFor;
    int framesSinceFineTops = fineFrames;
    std::optional<uint64_t> lastTreeChanges;
    // The compute pass writes the starts through startSet; the terrain program reads the tops and the
    // starts through their texel views.
    std::shared_ptr<Vk::DescriptorSet> startSet;
    std::shared_ptr<Vk::BufferView> columnView, startView;
    std::shared_ptr<Vk::DescriptorSet> startTexelSet;
    bool skipsEmptySpace = true;
};

static_assert(sizeof(TerrainStage::Uniforms) == 176);
static_assert(offsetof(TerrainStage::Uniforms, skyColor) == 128 && offsetof(TerrainStage::Uniforms, windowSize) == 144 &&
              offsetof(TerrainStage::Uniforms, viewDistance) == 156 && offsetof(TerrainStage::Uniforms, fxaa) == 164 &&
              offsetof(TerrainStage::Uniforms, contentTop) == 168 &&
              offsetof(TerrainStage::Uniforms, fineHalfGrid) == 172);
