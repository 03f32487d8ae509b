#include "render/world/CombineStage.h"

#include "render/world/FrameUniforms.h"

#include <algorithm>
#include <cstring>

#include "World/World.h"
#include "core/Settings.h"
#include "entities/Player.h"
#include "render/GraphicsContext.h"
#include "render/vk/Buffer.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/DescriptorSet.h"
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
              return settings.fxaa ? *drawer.getGraphics().intermediatePass : *drawer.getGraphics().presentPass;
          },
          [&drawer]() -> Vk::Framebuffer& {
              return settings.fxaa ? *drawer.getGraphics().intermediateFramebuffer : drawer.getContext().framebuffer();
          },
          [&drawer]() -> Vk::Pipeline& {
              return settings.fxaa ? *drawer.getGraphics().combineIntermediatePipeline
                                   : *drawer.getGraphics().combinePresentPipeline;
          }) {
    WorldGraphics& graphics = drawer.getGraphics();
    uniformBuffer = std::make_shared<Vk::Buffer>(graphics.getDevice(), sizeof(Uniforms),
                                                 VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, Vk::Buffer::hostMemory);
    combineSet = std::make_shared<Vk::DescriptorSet>(graphics.getDevice(), std::move(pool), graphics.skySetLayout);
    combineSet->setUniformBuffer(0, *uniformBuffer, 0, sizeof(Uniforms));
    combineSet->setImageSampler(1, *Cubemap::starNoise.getView(), Vk::Sampler::cubemap());
    combineSet->setImageSampler(2, *Cubemap::sunmap.getView(), Vk::Sampler::cubemap());
}

CombineStage::~CombineStage() = default;

VkExtent2D CombineStage::getFramebufferExtent() const { return drawer.getGraphics().getWindowExtent(); }

void CombineStage::onFrameBegins() {
    const auto& pipe = pipeline();
    stageBuffer->bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, pipe, 0, *combineSet);
    stageBuffer->bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, pipe, 1, *drawer.getGraphics().combineInputsSet);
}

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
    u.verticalDistance = static_cast<float>(settings.verticalViewDistance) * 16.0f;
    u.fxaa = settings.fxaa ? 1 : 0;
    const VkExtent2D rays = graphics.getGodRayExtent();
    u.godRaySize = {static_cast<float>(rays.width), static_cast<float>(rays.height)};
    return u;
}

void CombineStage::recordStageCommands(Vk::CommandBuffer& primary) {
    WorldGraphics& graphics = drawer.getGraphics();
    const VkExtent2D extent = graphics.getGodRayExtent();
    VkClearValue clear{};
    primary.beginRenderPass(*graphics.godRayPass, *graphics.godRayFramebuffer, extent, {clear});
    // Only the pixels of the world view take god rays, and only past the direct samples.
    const WorldGraphics::CombineConstants& built = graphics.getCombineBuiltFor();
    if (built.viewMode == 0 && built.godRayDirect < built.godRaySamples) {
        const Vk::Pipeline& rays = *graphics.godRayPipeline;
        primary.bindPipeline(VK_PIPELINE_BIND_POINT_GRAPHICS, rays);
        primary.setViewport(0.0f, 0.0f, static_cast<float>(extent.width), static_cast<float>(extent.height), 0.0f, 1.0f);
        primary.setScissor({{0, 0}, extent});
        primary.bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, rays, 0, *combineSet);
        primary.bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, rays, 1, *graphics.godRayInputSet);
        primary.draw(6, 1, 0, 0);
    }
    primary.endRenderPass();
    // The pass's move to the sampled layout is ordered before transfers; the fragments wait for those.
    primary.barrier(*graphics.godRayImage, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
                    VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                    VK_ACCESS_SHADER_READ_BIT, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_ASPECT_COLOR_BIT);
    DrawStage::recordStageCommands(primary);
}

void CombineStage::updateData(const glm::mat4& projection) {
    const Uniforms u = computeUniforms(drawer, projection);
    std::memcpy(uniformBuffer->hostdata(), &u, sizeof u);
    stageBuffer->draw(6, 1, 0, 0);
}
