/*
 * Draws terrain and sky in blocks of pixels, after a compute pass has found where each block's
 * rays may start. onFrameBegins fills the uniforms and binds the frame and terrain sets;
 * onFrameEnds binds the tree, palette, tint and start sets and records the draws into the stage
 * buffer. recordStageCommands puts the copy of the column tops and the dispatch into the primary
 * buffer, then hands over to DrawStage. One buffer links the passes: coarse tops, fine tops, then
 * two 16-byte texels a block.
 */
#include "render/world/TerrainStage.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "World/World.h"
#include "core/Settings.h"
#include "entities/Player.h"
#include "render/BlockLoadingTasks.h"
#include "render/GraphicsContext.h"
#include "render/vk/Buffer.h"
#include "render/vk/BufferView.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/DescriptorPool.h"
#include "render/vk/DescriptorSet.h"
#include "render/vk/ImageView.h"
#include "render/vk/Pipeline.h"
#include "render/vk/Sampler.h"
#include "render/world/ChunkWindow.h"
#include "render/world/Cubemap.h"
#include "render/world/FrameDrawer.h"
#include "render/world/VoxelTree.h"
#include "render/world/WorldGraphics.h"
#include "screens/WorldDisplay.h"

// The base class gets lambdas rather than the objects, so that pass, framebuffer and pipeline are
// whatever the graphics holds at the moment they are asked for.
TerrainStage::TerrainStage(FrameDrawer& drawer, std::shared_ptr<Vk::DescriptorSet> frameSet)
    : DrawStage(
          "Terrain", drawer, [&drawer]() -> Vk::RenderPass& { return *drawer.getGraphics().terrainPass; },
          [&drawer]() -> Vk::Framebuffer& { return *drawer.getGraphics().terrainFramebuffer; },
          [&drawer]() -> Vk::Pipeline& { return *drawer.getGraphics().terrainPipeline; }),
      frameSet(std::move(frameSet)), tintManager(drawer.getGraphics().fragmentTexelPairLayout) {
    WorldGraphics& graphics = drawer.getGraphics();
    const auto& device = graphics.getDevice();
    // The counts match the three sets made below: terrainSet takes the uniform buffer and both
    // samplers, startSet the storage buffer, startTexelSet the two texel buffers. A new binding
    // needs a larger count here.
    descriptorPool = std::make_shared<Vk::DescriptorPool>(
        device,
        std::vector<VkDescriptorPoolSize>{{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1},
                                          {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 2},
                                          {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1},
                                          {VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, 2}},
        3);
    uniformBuffer = std::make_shared<Vk::Buffer>(device, sizeof(Uniforms), VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                                                 Vk::Buffer::hostMemory);
    terrainSet = std::make_shared<Vk::DescriptorSet>(device, descriptorPool, graphics.skySetLayout);
    terrainSet->setUniformBuffer(0, *uniformBuffer, 0, sizeof(Uniforms));
    terrainSet->setImageSampler(1, *Cubemap::starNoise.getView(), Vk::Sampler::cubemap());
    terrainSet->setImageSampler(2, *Cubemap::sunmap.getView(), Vk::Sampler::cubemap());
    const glm::uvec2 grid = blockGrid(drawer.getRenderExtent());
    const VkDeviceSize blocks = VkDeviceSize(grid.x) * grid.y;
    // (64 × 64 + 256 × 256) × 4 = 278,528 bytes of floats, which is also the byte offset of the
    // first block's start.
    const VkDeviceSize columnBytes = (VkDeviceSize(columnGrid) * columnGrid + VkDeviceSize(fineGrid) * fineGrid) * 4;
    // Sized once for the render extent at construction, while the dispatch and the draws use the
    // current one, so a larger extent needs a new stage. At least one block is allotted so that
    // the range behind the tops is not empty.
    startBuffer = std::make_shared<Vk::Buffer>(device, columnBytes + std::max<VkDeviceSize>(blocks, 1) * 32,
                                               VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT |
                                                   VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                               VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    columnBuffer = std::make_shared<Vk::Buffer>(device, columnBytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                                Vk::Buffer::hostMemory);
    startSet = std::make_shared<Vk::DescriptorSet>(device, descriptorPool, GraphicsContext::arrayDescriptorSetLayout);
    startSet->setStorageBuffer(0, *startBuffer, 0, startBuffer->getSize());
    columnView = std::make_shared<Vk::BufferView>(device, startBuffer, VK_FORMAT_R32_SFLOAT, columnBytes);
    // As many starts as the device's texel limit allows: the blocks past them start at the camera.
    startView = Vk::BufferView::wholeTexels(device, startBuffer, VK_FORMAT_R32G32B32A32_UINT, 16, columnBytes);
    startTexelSet = std::make_shared<Vk::DescriptorSet>(device, descriptorPool, graphics.terrainStartTexelLayout);
    startTexelSet->setUniformTexelBuffer(0, *columnView);
    startTexelSet->setUniformTexelBuffer(1, *startView);
}

TerrainStage::~TerrainStage() = default;

// contentTop and fineHalfGrid keep their default 0 here; recordStageCommands fills them in once
// the tree's contents for the frame are known.
TerrainStage::Uniforms TerrainStage::computeUniforms(FrameDrawer& drawer) {
    WorldDisplay& display = drawer.getDisplay();
    const Player& player = *display.getPlayer();
    Uniforms u;
    u.skyTransform = player.getSkyboxTransform();
    u.inverseSkyTransform = glm::inverse(u.skyTransform);
    u.skyColor = display.getWorld()->getSkyColor();
    const VkExtent2D window = drawer.getGraphics().getWindowExtent();
    u.windowSize = {static_cast<float>(window.width), static_cast<float>(window.height)};
    u.eyeAltitude = static_cast<float>(static_cast<double>(player.getEyePos().z));
    u.viewDistance = FrameDrawer::horizontalViewDistance(display);
    u.displayValue = drawer.getGraphics().displayValues.value;
    u.fxaa = settings.fxaa ? 1 : 0;
    return u;
}

// Must run before recordStageCommands, since the copy overwrites the whole uniform block,
// including the two fields set there.
void TerrainStage::onFrameBegins() {
    const Uniforms u = computeUniforms(drawer);
    std::memcpy(uniformBuffer->hostdata(), &u, sizeof u);
    const auto& pipe = pipeline();
    stageBuffer->bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, pipe, 2, *terrainSet);
    stageBuffer->bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, pipe, 0, *frameSet);
    // The viewport over the whole blocks, the scissor (the framebuffer's) over the render size: the
    // blocks at the right and bottom edges are cut there.
    const VkExtent2D extent = drawer.getRenderExtent();
    const glm::uvec2 blocks = blockGrid(extent);
    // A 1920 x 1080 target has 120 x 68 blocks, so the viewport is 1920 x 1088 and a block covers
    // exactly 16 x 16 pixels.
    stageBuffer->setViewport(0.0f, 0.0f, static_cast<float>(blocks.x * rayBlockPixels),
                             static_cast<float>(blocks.y * rayBlockPixels), 0.0f, 1.0f);
}

// Rounds up: 1080 rows give (1080 + 15) / 16 = 68 blocks, the last one half covered.
glm::uvec2 TerrainStage::blockGrid(VkExtent2D extent) {
    return {(extent.width + rayBlockPixels - 1) / rayBlockPixels, (extent.height + rayBlockPixels - 1) / rayBlockPixels};
}

void TerrainStage::recordStageCommands(Vk::CommandBuffer& primary) {
    WorldGraphics& graphics = drawer.getGraphics();
    VoxelTree& tree = drawer.getDisplay().getChunkWindow()->getTree();
    // Records the pending node writes into the same buffer ahead of the dispatch, so the compute
    // pass reads the tree that the tops below are found from.
    Vk::DescriptorSet& treeSet = tree.getDescSet(primary);
    // What the tree holds for this frame is now fixed: its top and the columns' tops, as heights
    // from the camera voxel's corner, each a voxel higher against rounding; found again only when
    // the tree or the camera voxel changed.
    const glm::ivec3 camera = drawer.getUniforms().cameraVoxel;
    if (!topsFor || topsFor->first != tree.getChangeCount() || topsFor->second != camera) {
        topsFor.emplace(tree.getChangeCount(), camera);
        contentTop = static_cast<float>(tree.contentTop(static_cast<uint32_t>(camera.z)) + 1);
        tree.columnTops(camera, columnGrid, columnTops);
        auto* columns = static_cast<float*>(columnBuffer->hostdata());
        for (size_t i = 0; i < columnTops.size(); ++i) columns[i] = static_cast<float>(columnTops[i] + 1);
    }
    // The fine tops, from the camera's 128-voxel cell (see fineGrid).
    const glm::ivec3 cell = camera & ~127;
    const uint64_t changes = tree.getChangeCount();
    // lastTreeChanges is empty on the first frame, which therefore does not count as settled.
    const bool settled = lastTreeChanges == changes;
    lastTreeChanges = changes;
    bool fineCurrent = fineTopsFor && fineTopsFor->first == changes && fineTopsFor->second == cell;
    if (!fineCurrent && settled && framesSinceFineTops >= fineFrames) {
        fineTopsFor.emplace(changes, cell);
        fineCurrent = true;
        framesSinceFineTops = 0;
        tree.columnTops(cell, fineGrid, fineTops, fineColumn, fineFull);
        // The fine tops follow the 4,096 coarse floats; the same offset holds in startBuffer, as
        // the copy below starts at 0 in both.
        auto* fine = static_cast<float*>(columnBuffer->hostdata()) + columnTops.size();
        for (size_t i = 0; i < fineTops.size(); ++i) fine[i] = static_cast<float>(fineTops[i] + 1);
    }
    // Counts this frame too: after a search in frame f it is back at 8 in frame f + 8. The cap
    // keeps it from growing without end, and its initial value of fineFrames means the interval
    // does not delay the first search.
    framesSinceFineTops = std::min(framesSinceFineTops + 1, fineFrames);
    const float top = contentTop;
    auto* uniforms = static_cast<Uniforms*>(uniformBuffer->hostdata());
    uniforms->contentTop = top;
    // Zero turns the fine columns off, so outdated or not yet written values in the buffer go
    // unused; otherwise it is 256 / 2 = 128 columns each side.
    uniforms->fineHalfGrid = fineCurrent ? fineGrid / 2 : 0;
    // The copy must wait for earlier compute and fragment work on this buffer, which may still be
    // using the previous tops or starts.
    primary.barrier(*startBuffer, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                    VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                    VK_ACCESS_TRANSFER_WRITE_BIT);
    primary.copyBuffer(*columnBuffer, 0, *startBuffer, 0, columnBuffer->getSize());
    primary.barrier(*startBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                    VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                    VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT);
    const Vk::Pipeline& start = *graphics.terrainStartPipeline;
    primary.bindPipeline(VK_PIPELINE_BIND_POINT_COMPUTE, start);
    primary.bindDescriptorSet(VK_PIPELINE_BIND_POINT_COMPUTE, start, 0, *frameSet);
    primary.bindDescriptorSet(VK_PIPELINE_BIND_POINT_COMPUTE, start, 1, treeSet);
    primary.bindDescriptorSet(VK_PIPELINE_BIND_POINT_COMPUTE, start, 2, *BlockLoadingTasks::getVoxelPaletteDescSet());
    primary.bindDescriptorSet(VK_PIPELINE_BIND_POINT_COMPUTE, start, 3, *startSet);
    // The first value bounds the start distances: 0 pins every ray to the camera, the largest
    // float leaves them unbounded.
    const float limits[2] = {skipsEmptySpace ? std::numeric_limits<float>::max() : 0.0f, top};
    primary.pushConstants(start, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof limits, limits);
    // Eight blocks of a row a group.
    const glm::uvec2 grid = blockGrid(drawer.getRenderExtent());
    // 120 x 68 blocks take (120 + 7) / 8 = 15 groups across and 68 down.
    primary.dispatch((grid.x + 7) / 8, grid.y, 1);
    // The draw reads the distances once written.
    primary.barrier(*startBuffer, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_WRITE_BIT,
                    VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT);
    // The base class's part goes last, behind the barrier that makes the starts readable to the
    // fragment program.
    DrawStage::recordStageCommands(primary);
}

void TerrainStage::onFrameEnds() {
    GraphicsContext& context = drawer.getContext();
    ChunkWindow* window = drawer.getDisplay().getChunkWindow();
    const auto& pipe = pipeline();
    // The tree's upload and node writes go into the frame's buffer ahead of the terrain pass.
    Vk::DescriptorSet& treeSet = window->getTree().getDescSet(context.cmdbuf());
    stageBuffer->bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, pipe, 1, treeSet);
    stageBuffer->bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, pipe, 3, *BlockLoadingTasks::getVoxelPaletteDescSet());
    std::shared_ptr<Vk::DescriptorSet> tints = tintManager.getDescSet();
    stageBuffer->bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, pipe, 4, *tints);
    stageBuffer->bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, pipe, 5, *startTexelSet);
    // The blocks of sky, then the terrain's (the two pipelines share their layout, so the sets stay
    // bound): a point or a quad a block, each pipeline leaving out the other's blocks.
    WorldGraphics& graphics = drawer.getGraphics();
    const glm::uvec2 grid = blockGrid(drawer.getRenderExtent());
    const uint32_t blocks = grid.x * grid.y;
    const Vk::Pipeline* const blockPipelines[2] = {graphics.terrainSkyPipeline.get(), &pipe};
    for (const Vk::Pipeline* blockPipeline : blockPipelines) {
        stageBuffer->bindPipeline(VK_PIPELINE_BIND_POINT_GRAPHICS, *blockPipeline);
        // With points a block is one vertex; otherwise it is an instance of six vertices, so 8,160
        // blocks make 8,160 or 48,960 vertices per pipeline.
        if (graphics.drawsPointBlocks()) stageBuffer->draw(blocks, 1, 0, 0);
        else stageBuffer->draw(6, blocks, 0, 0);
    }
}
