/*
 * Draws the full-window pass that joins the world's images with the sky and the god rays, into an
 * intermediate target when FXAA is on and otherwise for presenting. updateData writes the uniforms
 * and records the draws into the stage's own buffer. recordStageCommands puts the work they depend
 * on ahead of them in the primary buffer: a compute pass bounds the lit part of the glow and the
 * god rays are drawn into their target. The vertex counts in the glow box buffer link the two, so
 * the GPU picks the draws that take effect. Both methods ask takesGodRayTarget and need the same
 * answer within a frame.
 */
#include "render/world/CombineStage.h"

#include "render/world/FrameUniforms.h"

#include <algorithm>
#include <cstring>

#include "World/World.h"
#include "core/Settings.h"
#include "entities/Player.h"
#include "render/GraphicsContext.h"
#include "render/LightingStage.h"
#include "render/vk/Buffer.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/DescriptorSet.h"
#include "render/vk/Device.h"
#include "render/vk/Sampler.h"
#include "render/world/Cubemap.h"
#include "render/vk/Image.h"
#include "render/vk/ImageView.h"
#include "render/vk/Pipeline.h"
#include "render/world/FrameDrawer.h"
#include "render/world/FrameUniforms.h"
#include "render/world/WorldGraphics.h"
#include "screens/WorldDisplay.h"

CombineStage::CombineStage(FrameDrawer& drawer, std::shared_ptr<Vk::DescriptorPool> pool)
    : DrawStage(
          "Combine", drawer,
          [&drawer]() -> Vk::RenderPass& {
              // The pass and the framebuffer below follow the same setting, which keeps them a
              // matching pair. The choice sits in a callable, so it is made when asked for and not
              // fixed at construction.
              return settings.fxaa ? *drawer.getGraphics().intermediatePass : *drawer.getGraphics().presentPass;
          },
          [&drawer]() -> Vk::Framebuffer& {
              return settings.fxaa ? *drawer.getGraphics().intermediateFramebuffer : drawer.getContext().framebuffer();
          },
          [&drawer]() -> Vk::Pipeline& {
              // A frame without particles leaves its particle target clear: nothing of it to read.
              return *drawer.getGraphics().combinePipelines[settings.fxaa][drawer.drawsParticles()][true];
          }) {
    WorldGraphics& graphics = drawer.getGraphics();
    // In host memory, because updateData copies the uniforms in directly.
    uniformBuffer = std::make_shared<Vk::Buffer>(graphics.getDevice(), sizeof(Uniforms),
                                                 VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, Vk::Buffer::hostMemory);
    // Also bound as set 0 of the god-ray pipeline, so a change to its bindings has to suit both
    // pipelines' shaders.
    combineSet = std::make_shared<Vk::DescriptorSet>(graphics.getDevice(), std::move(pool), graphics.skySetLayout);
    combineSet->setUniformBuffer(0, *uniformBuffer, 0, sizeof(Uniforms));
    combineSet->setImageSampler(1, *Cubemap::starNoise.getView(), Vk::Sampler::cubemap());
    combineSet->setImageSampler(2, *Cubemap::sunmap.getView(), Vk::Sampler::cubemap());
}

CombineStage::~CombineStage() = default;

VkExtent2D CombineStage::getFramebufferExtent() const { return drawer.getGraphics().getWindowExtent(); }

// These sets also serve the second pipeline that updateData binds further on without binding them
// again, so both variants need compatible layouts for sets 0 and 1.
void CombineStage::onFrameBegins() {
    const auto& pipe = pipeline();
    stageBuffer->bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, pipe, 0, *combineSet);
    stageBuffer->bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, pipe, 1, *drawer.getGraphics().combineInputsSet);
}

// Needs a display that has a player and a world, as both are used unchecked.
CombineStage::Uniforms CombineStage::computeUniforms(FrameDrawer& drawer, const glm::mat4& projection) {
    WorldDisplay& display = drawer.getDisplay();
    const Player& player = *display.getPlayer();
    const WorldGraphics& graphics = drawer.getGraphics();
    Uniforms u;
    u.projection = projection;
    u.camera = player.getCameraTransform();
    if (display.inThirdPersonView()) u.camera = FrameUniforms::halfTurn() * u.camera;
    u.skyTransform = player.getSkyboxTransform();
    u.skyColor = display.getWorld()->getSkyColor();
    const VkExtent2D window = graphics.getWindowExtent();
    u.windowSize = {static_cast<float>(window.width), static_cast<float>(window.height)};
    u.eyeAltitude = static_cast<float>(static_cast<double>(player.getEyePos().z));
    u.horizontalDistance = FrameDrawer::horizontalViewDistance(display);
    // The setting counts chunks of 16 blocks: 8 gives 128.
    u.verticalDistance = static_cast<float>(settings.verticalViewDistance) * 16.0f;
    u.fxaa = settings.fxaa ? 1 : 0;
    const VkExtent2D rays = graphics.getGodRayExtent();
    u.godRaySize = {static_cast<float>(rays.width), static_cast<float>(rays.height)};
    return u;
}

// The transfer and the dispatch are recorded first because Vulkan allows neither inside a render
// pass.
void CombineStage::recordStageCommands(Vk::CommandBuffer& primary) {
    WorldGraphics& graphics = drawer.getGraphics();
    const VkExtent2D extent = graphics.getGodRayExtent();
    const bool godRays = takesGodRayTarget();
    if (godRays) {
        // The box round the glow's lit texels, which the god rays' samples outside it leave out.
        constexpr VkPipelineStageFlags compute = VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
        constexpr VkPipelineStageFlags fragment = VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
        constexpr VkPipelineStageFlags transfer = VK_PIPELINE_STAGE_TRANSFER_BIT;
        constexpr VkPipelineStageFlags indirect = VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT;
        const Vk::Buffer& box = *graphics.glowBoxBuffer;
        // Earlier commands may still be reading the box and its draw counts; the reset waits for
        // them.
        primary.barrier(box, fragment | indirect, VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_INDIRECT_COMMAND_READ_BIT, transfer,
                        VK_ACCESS_TRANSFER_WRITE_BIT);
        // No box yet; the draws as for a black glow.
        constexpr uint32_t start[] = {0, 0, 0, 0, 0, 1, 0, 0, 6, 1, 0, 0};
        // Twelve words, 48 bytes: four for the box, then two indirect draws of vertex count,
        // instance count, first vertex and first instance. The first starts with 0 vertices and
        // the second with 6, so unless the compute pass finds light, no rays are drawn and the
        // window is drawn by the variant that leaves the god-ray target unread.
        static_assert(sizeof start == WorldGraphics::glowDrawOffset + 2 * WorldGraphics::glowDrawSize);
        vkCmdUpdateBuffer(primary.inner(), box.inner(), 0, sizeof start, start);
        // The compute pass both reads and writes the buffer, so it has to see the start values.
        primary.barrier(box, transfer, VK_ACCESS_TRANSFER_WRITE_BIT, compute,
                        VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT);
        // The layout stays as it is; the barrier only makes the colour writes visible to the
        // compute shader.
        primary.barrier(*graphics.extraImage, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                        VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, compute, VK_ACCESS_SHADER_READ_BIT,
                        VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                        VK_IMAGE_ASPECT_COLOR_BIT);
        const Vk::Pipeline& boxPipeline = *graphics.glowBoxPipeline;
        primary.bindPipeline(VK_PIPELINE_BIND_POINT_COMPUTE, boxPipeline);
        primary.bindDescriptorSet(VK_PIPELINE_BIND_POINT_COMPUTE, boxPipeline, 0, *graphics.glowBoxSet);
        // An invocation a column of 16 texels of the render size's glow.
        const VkExtent2D render = graphics.getRenderExtent();
        // Rounded up so that a partial column at the edge is covered: a height of 1080 gives 68,
        // and with a width of 1920 that makes 130560 invocations. The device's limit goes along
        // because one dimension of a dispatch may not exceed it.
        const uint64_t invocations = uint64_t(render.width) * ((render.height + 15) / 16);
        const glm::uvec2 groups = LightingStage::groupsFor(
            invocations, 64, graphics.getDevice()->getComputeLimits().maxWorkGroupCount[0]);
        // With a render size of zero nothing is dispatched, and the start values stand as for a
        // black glow.
        if (groups.x > 0) primary.dispatch(groups.x, groups.y, 1);
        // Covers two kinds of reading: the fragment shaders take the box, and the indirect draws
        // here and in updateData take their vertex counts.
        primary.barrier(box, compute, VK_ACCESS_SHADER_WRITE_BIT, fragment | indirect,
                        VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_INDIRECT_COMMAND_READ_BIT);
    }
    VkClearValue clear{};
    // Begun even when no rays are drawn, as its clear then leaves a black target in the layout the
    // barrier below expects.
    primary.beginRenderPass(*graphics.godRayPass, *graphics.godRayFramebuffer, extent, {clear});
    if (godRays) {
        const Vk::Pipeline& rays = *graphics.godRayPipeline;
        primary.bindPipeline(VK_PIPELINE_BIND_POINT_GRAPHICS, rays);
        // The target has a size of its own, so the viewport and scissor follow the god-ray extent
        // and not the window's.
        primary.setViewport(0.0f, 0.0f, static_cast<float>(extent.width), static_cast<float>(extent.height), 0.0f, 1.0f);
        primary.setScissor({{0, 0}, extent});
        primary.bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, rays, 0, *combineSet);
        primary.bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, rays, 1, *graphics.godRayInputSet);
        // Nothing with a black glow: the target stays clear.
        vkCmdDrawIndirect(primary.inner(), graphics.glowBoxBuffer->inner(), WorldGraphics::glowDrawOffset, 1,
                          WorldGraphics::glowDrawSize);
    }
    primary.endRenderPass();
    // The pass's move to the sampled layout is ordered before transfers; the fragments wait for those.
    primary.barrier(*graphics.godRayImage, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
                    VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                    VK_ACCESS_SHADER_READ_BIT, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_ASPECT_COLOR_BIT);
    // Comes last, as the combine draws sample the god-ray image and read the counts written above.
    DrawStage::recordStageCommands(primary);
}

void CombineStage::updateData(const glm::mat4& projection) {
    const Uniforms u = computeUniforms(drawer, projection);
    std::memcpy(uniformBuffer->hostdata(), &u, sizeof u);
    // In this case recordStageCommands does not fill the glow box buffer, so its counts must not
    // be used; six vertices are drawn directly.
    if (!takesGodRayTarget()) {
        stageBuffer->draw(6, 1, 0, 0);
        return;
    }
    // Either the pipeline bound, which reads the god-ray target, draws the window (a lit glow), or
    // the one that leaves the black target unread.
    WorldGraphics& graphics = drawer.getGraphics();
    const VkBuffer draws = graphics.glowBoxBuffer->inner();
    // One of the two draws has 6 vertices and the other 0, so the window is covered once. Both are
    // recorded because the glow is measured only when the GPU runs the frame.
    vkCmdDrawIndirect(stageBuffer->inner(), draws, WorldGraphics::glowDrawOffset, 1, WorldGraphics::glowDrawSize);
    stageBuffer->bindPipeline(VK_PIPELINE_BIND_POINT_GRAPHICS,
                              *graphics.combinePipelines[settings.fxaa][drawer.drawsParticles()][false]);
    vkCmdDrawIndirect(stageBuffer->inner(), draws, WorldGraphics::glowDrawOffset + WorldGraphics::glowDrawSize, 1,
                      WorldGraphics::glowDrawSize);
}

// Asks what the combine pipelines were built for and not the current settings, so the answer
// agrees with the shaders in use. With 16 samples of which 4 are direct the target is needed; with
// all 16 direct it is not.
bool CombineStage::takesGodRayTarget() const {
    // Only the pixels of the world view take god rays, and only past the direct samples.
    const WorldGraphics::CombineConstants& built = drawer.getGraphics().getCombineBuiltFor();
    return built.viewMode == 0 && built.godRayDirect < built.godRaySamples;
}
