/*
 * Draws six vertices with the anti-alias pipeline into the context's current framebuffer, reading
 * its input through descriptor set 0.
 */
#include "render/world/AntiAliasStage.h"

#include "core/Settings.h"
#include "render/GraphicsContext.h"
#include "render/vk/CommandBuffer.h"
#include "render/world/FrameDrawer.h"
#include "render/world/WorldGraphics.h"

// The lambdas look up pass, framebuffer and pipeline at each call, so replaced objects are picked
// up. They hold drawer by reference, so it must outlive the stage.
AntiAliasStage::AntiAliasStage(FrameDrawer& drawer)
    : DrawStage(
          "Anti-alias", drawer, [&drawer]() -> Vk::RenderPass& { return *drawer.getGraphics().antiAliasPass; },
          [&drawer]() -> Vk::Framebuffer& { return drawer.getContext().framebuffer(); },
          [&drawer]() -> Vk::Pipeline& { return *drawer.getGraphics().antiAliasPipeline; }) {}

bool AntiAliasStage::isEnabled() const { return settings.fxaa; }

void AntiAliasStage::onFrameBegins() {
    const auto& pipe = pipeline();
    stageBuffer->bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, pipe, 0, *drawer.getGraphics().antiAliasInputSet);
    stageBuffer->draw(6, 1, 0, 0);
}

VkExtent2D AntiAliasStage::getFramebufferExtent() const { return drawer.getGraphics().getWindowExtent(); }
