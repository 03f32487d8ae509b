#include "render/world/ModelStage.h"

#include "core/Format.h"
#include "core/Log.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/DescriptorSet.h"
#include "render/world/FrameDrawer.h"
#include "render/world/WorldGraphics.h"

ModelStage::ModelStage(FrameDrawer& drawer, std::shared_ptr<Vk::DescriptorSet> frameSet)
    : DrawStage(
          "Models", drawer, [&drawer]() -> Vk::RenderPass& { return *drawer.getGraphics().modelPass; },
          [&drawer]() -> Vk::Framebuffer& { return *drawer.getGraphics().modelFramebuffer; },
          [&drawer]() -> Vk::Pipeline& { return *drawer.getGraphics().modelPipeline; }),
      frameSet(std::move(frameSet)) {}

void ModelStage::onFrameBegins() {
    drawnThisFrame = 0;
    stageBuffer->bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline(), 0, *frameSet);
}

void ModelStage::setModelMatrix(const glm::mat4& model) {
    const glm::mat4 constants[2] = {model, glm::inverse(drawer.getProjection() * drawer.getView() * model)};
    stageBuffer->pushConstants(pipeline(), VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                               sizeof constants, constants);
}

void ModelStage::drawModel(Vk::DescriptorSet& modelSet) {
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
    stageBuffer->bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline(), 1, modelSet);
    stageBuffer->draw(36, 1, 0, 0);
}
