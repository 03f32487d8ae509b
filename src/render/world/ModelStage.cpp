/*
 * Gathers the models drawn during a frame on the CPU, sorts their instances by descriptor set and
 * issues one instanced draw for each set. drawModel only fills the lists; onFrameEnds fills the
 * instance buffer and records the draws, so it has to run while the stage buffer is still
 * recording. onFrameBegins empties the lists, so batch indices hold for one frame only.
 */
#include "render/world/ModelStage.h"

#include <cstring>

#include "core/Format.h"
#include "core/Log.h"
#include "render/GraphicsContext.h"
#include "render/vk/Buffer.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/DescriptorPool.h"
#include "render/vk/DescriptorSet.h"
#include "render/world/FrameDrawer.h"
#include "render/world/WorldGraphics.h"

static_assert(sizeof(ModelStage::Instance) == 128);

ModelStage::ModelStage(FrameDrawer& drawer, std::shared_ptr<Vk::DescriptorSet> frameSet)
    : DrawStage(
          "Models", drawer, [&drawer]() -> Vk::RenderPass& { return *drawer.getGraphics().modelPass; },
          [&drawer]() -> Vk::Framebuffer& { return *drawer.getGraphics().modelFramebuffer; },
          [&drawer]() -> Vk::Pipeline& { return *drawer.getGraphics().modelPipeline; }),
      frameSet(std::move(frameSet)) {
    const std::shared_ptr<Vk::Device>& device = drawer.getGraphics().getDevice();
    // The whole bound at once: 1 MiB, written in place each frame.
    instanceBuffer = std::make_shared<Vk::Buffer>(device, VkDeviceSize{maxModelsPerFrame} * sizeof(Instance),
                                                  VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, Vk::Buffer::hostMemory);
    instancePool = std::make_shared<Vk::DescriptorPool>(device, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, 1);
    instanceSet = std::make_shared<Vk::DescriptorSet>(device, instancePool, GraphicsContext::arrayDescriptorSetLayout);
    instanceSet->setStorageBuffer(0, *instanceBuffer, 0, VK_WHOLE_SIZE);
    instances.reserve(256);
    batchOfInstance.reserve(256);
}

ModelStage::~ModelStage() = default;

void ModelStage::onFrameBegins() {
    drawnThisFrame = 0;
    drawCallsThisFrame = 0;
    instances.clear();
    batchOfInstance.clear();
    batches.clear();
    batchOfSet.clear();
    stageBuffer->bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline(), 0, *frameSet);
}

void ModelStage::setModelMatrix(const glm::mat4& model) { modelMatrix = model; }

void ModelStage::drawModel(Vk::DescriptorSet& modelSet) {
    // The bound also keeps onFrameEnds inside the instance buffer, which has room for exactly this
    // many instances.
    if (drawnThisFrame >= maxModelsPerFrame) {
        ++droppedModels;
        // Once for the screen, not once per frame drawer.
        bool& noted = drawer.getGraphics().modelDropNoted;
        if (!noted)
            Log::warn(formatString("More than $+ models in one frame: the rest are not drawn.", maxModelsPerFrame));
        noted = true;
        return;
    }
    ++drawnThisFrame;
    // Runs of one model are the common case: the last batch first.
    uint32_t batch;
    if (!batches.empty() && batches.back().modelSet == &modelSet) {
        batch = static_cast<uint32_t>(batches.size() - 1);
    } else {
        // The index offered is where a new batch would land; for a known set try_emplace keeps the
        // old one. Drawing A, B, A gives batches 0, 1 and 0.
        auto [found, added] = batchOfSet.try_emplace(&modelSet, static_cast<uint32_t>(batches.size()));
        if (added) batches.push_back({&modelSet, 0, 0});
        batch = found->second;
    }
    ++batches[batch].count;
    // Projection, view and model matrix are taken at the call, so changing any of them later in
    // the frame leaves this instance as it is.
    instances.push_back({modelMatrix, glm::inverse(drawer.getProjection() * drawer.getView() * modelMatrix)});
    batchOfInstance.push_back(batch);
}

void ModelStage::onFrameEnds() {
    if (instances.empty()) return;
    // Each model's instances side by side, in the order drawn.
    uint32_t first = 0;
    for (Batch& batch : batches) {
        batch.first = first;
        first += batch.count;
    }
    cursors.resize(batches.size());
    for (size_t b = 0; b < batches.size(); ++b) cursors[b] = batches[b].first;
    auto* out = static_cast<Instance*>(instanceBuffer->hostdata());
    // A counting sort that keeps the draw order within a batch: for draws A, B, A the counts 2 and
    // 1 give firsts 0 and 2, and the instances land in slots 0, 2 and 1.
    for (size_t i = 0; i < instances.size(); ++i)
        std::memcpy(&out[cursors[batchOfInstance[i]]++], &instances[i], sizeof(Instance));
    // Whatever else the frame recorded here, the model pipeline and its sets.
    stageBuffer->bindPipeline(VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline());
    stageBuffer->bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline(), 0, *frameSet);
    stageBuffer->bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline(), 2, *instanceSet);
    for (const Batch& batch : batches) {
        stageBuffer->bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline(), 1, *batch.modelSet);
        // The last argument is the first instance, which Vulkan adds to the shader's instance
        // index, so each batch reads its own run of the shared buffer.
        stageBuffer->draw(36, batch.count, 0, batch.first);
        ++drawCallsThisFrame;
    }
}
