#include "render/world/CombineStage.h"

#include "render/world/FrameUniforms.h"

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
#include "render/vk/ImageView.h"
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
    Uniforms u;
    u.projection = projection;
    u.camera = player.getCameraTransform();
    if (display.inThirdPersonView()) u.camera = FrameUniforms::halfTurn() * u.camera;
    u.skyTransform = player.getSkyboxTransform();
    u.skyColor = display.getWorld()->getSkyColor();
    const VkExtent2D window = drawer.getGraphics().getWindowExtent();
    u.windowSize = {static_cast<float>(window.width), static_cast<float>(window.height)};
    u.eyeAltitude = static_cast<float>(static_cast<double>(player.getEyePos().z));
    u.horizontalDistance = static_cast<float>(settings.horizontalViewDistance) * 16.0f;
    u.verticalDistance = static_cast<float>(settings.verticalViewDistance) * 16.0f;
    u.viewMode = drawer.getGraphics().displayValues.value;
    u.fxaa = settings.fxaa ? 1 : 0;
    u.godRaySamples = settings.godRaySamples;
    return u;
}

void CombineStage::updateData(const glm::mat4& projection) {
    const Uniforms u = computeUniforms(drawer, projection);
    std::memcpy(uniformBuffer->hostdata(), &u, sizeof u);
    stageBuffer->draw(6, 1, 0, 0);
}
