/*
 * Runs a frame stage in two steps: for a draw stage, initFrame opens the secondary command buffer
 * and sets its state, and encodeInto later closes it and executes it in the primary buffer between
 * two timestamps. Draws belong between the two calls. With no query pool, the commands are
 * recorded without timing.
 */
#include "render/world/PipelineStage.h"

#include "render/GraphicsContext.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/Device.h"
#include "render/vk/Pipeline.h"
#include "render/vk/QueryPool.h"
#include "render/world/FrameDrawer.h"

PipelineStage::PipelineStage(std::string name, bool timed) : name(std::move(name)) {
    GraphicsContext* context = GraphicsContext::instance;
    if (timed && context && context->getDevice()->areTimerQueriesEnabled())
        queryPool = std::make_unique<Vk::QueryPool>(context->getDevice(), 2);
}

PipelineStage::~PipelineStage() = default;

void PipelineStage::encodeInto(Vk::CommandBuffer& primary) {
    // The queries of this drawer were written and copied two frames ago, and
    // its slot's fence has signalled since.
    if (hasTimingSample) {
        if (std::optional<double> ms = queryPool->getDeltaTimeMS(0, 1)) {
            latestMs = *ms;
            timeTracker.submitSample(latestMs);
            ++sampleCount;
        }
    }
    if (queryPool) {
        // Vulkan wants queries reset before they are written again, and outside a render pass, so
        // this comes before recordStageCommands begins one.
        primary.resetQueryPool(*queryPool, 0, 2);
        primary.writeTimestamp(*queryPool, 0);
        hasTimingSample = true;
    }
    recordStageCommands(primary);
    if (queryPool) {
        primary.writeTimestamp(*queryPool, 1);
        queryPool->recordReadback(primary);
    }
}

DrawStage::DrawStage(std::string name, FrameDrawer& drawer, Getter<Vk::RenderPass> renderPass,
                     Getter<Vk::Framebuffer> framebuffer, Getter<Vk::Pipeline> pipeline,
                     std::vector<VkClearValue> clearValues)
    : PipelineStage(std::move(name), true), drawer(drawer), renderPass(std::move(renderPass)),
      framebuffer(std::move(framebuffer)), pipeline(std::move(pipeline)),
      stageBuffer(drawer.createStageCommandBuffer()), clearValues(std::move(clearValues)) {}

VkExtent2D DrawStage::getFramebufferExtent() const { return drawer.getRenderExtent(); }

void DrawStage::initFrame() {
    stageBuffer->reset();
    // The getters are called anew each frame, so a render pass or framebuffer replaced between
    // frames is picked up here.
    stageBuffer->begin(renderPass(), 0, framebuffer());
    stageBuffer->bindPipeline(VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline());
    // A secondary buffer does not by default inherit viewport or scissor from the primary, so they
    // are set in it.
    coverFramebuffer(*stageBuffer);
    onFrameBegins();
}

void DrawStage::coverFramebuffer(Vk::CommandBuffer& buffer) const {
    const VkExtent2D extent = getFramebufferExtent();
    buffer.setViewport(0.0f, 0.0f, static_cast<float>(extent.width), static_cast<float>(extent.height), 0.0f, 1.0f);
    buffer.setScissor({{0, 0}, extent});
}

void DrawStage::recordStageCommands(Vk::CommandBuffer& primary) {
    // onFrameEnds may still record draws, so it comes before the buffer is ended.
    onFrameEnds();
    stageBuffer->end();
    // With this contents flag the pass takes its commands from executed secondary buffers, not
    // from inline draws.
    primary.beginRenderPass(renderPass(), framebuffer(), getFramebufferExtent(), clearValues,
                            VK_SUBPASS_CONTENTS_SECONDARY_COMMAND_BUFFERS);
    primary.execute(*stageBuffer);
    primary.endRenderPass();
}
