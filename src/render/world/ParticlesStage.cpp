/*
 * Records instanced particle cubes into the stage buffer and decides at the end of the frame
 * whether their render pass has to run, from the frame drawer's answer and a flag kept in
 * WorldGraphics.
 */
#include "render/world/ParticlesStage.h"

#include <algorithm>

#include "core/Settings.h"
#include "render/IndexedUnitCube.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/DescriptorSet.h"
#include "render/world/FrameDrawer.h"
#include "render/world/WorldGraphics.h"

ParticlesStage::ParticlesStage(FrameDrawer& drawer, std::shared_ptr<Vk::DescriptorSet> frameSet)
    : DrawStage(
          "Particles", drawer, [&drawer]() -> Vk::RenderPass& { return *drawer.getGraphics().particlePass; },
          [&drawer]() -> Vk::Framebuffer& { return *drawer.getGraphics().particleFramebuffer; },
          [&drawer]() -> Vk::Pipeline& { return *drawer.getGraphics().particlePipeline; },
          std::vector<VkClearValue>{VkClearValue{}}),
      frameSet(std::move(frameSet)) {}

void ParticlesStage::onFrameBegins() {
    stageBuffer->bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline(), 0, *frameSet);
}

void ParticlesStage::draw(Vk::DescriptorSet& particleSet, uint32_t count) {
    if (!settings.particleEffects || count == 0) return;
    stageBuffer->bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline(), 1, particleSet);
    IndexedUnitCube::draw(*stageBuffer, std::min(count, maxInstancesPerFrame));
}

void ParticlesStage::recordStageCommands(Vk::CommandBuffer& primary) {
    WorldGraphics& graphics = drawer.getGraphics();
    // The frame drawer draws particles exactly in the frames it says it does.
    const bool drawn = drawer.drawsParticles();
    if (!drawn && graphics.particleImageClear) {
        // initFrame has already begun this buffer, so it is ended even when it is not executed.
        stageBuffer->end();
        return;
    }
    DrawStage::recordStageCommands(primary);
    // After a frame with particles, the first one without still runs the pass to clear the target;
    // that sets the flag, and further empty frames skip it.
    graphics.particleImageClear = !drawn;
}
