#pragma once
// Composes the render-size images with the sky into the window picture:
// into the swapchain image, or with fxaa on into the intermediate target
// that the anti-alias stage filters.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "render/world/PipelineStage.h"

namespace Vk {
class Buffer;
class CommandBuffer;
class DescriptorPool;
class DescriptorSet;
} // namespace Vk

class CombineStage : public DrawStage {
public:
    struct Uniforms {
        glm::mat4 projection{1.0f};
        glm::mat4 camera{1.0f};
        glm::mat4 skyTransform{1.0f};
        glm::vec3 skyColor{0.0f};
        float unused204 = 0;
        glm::vec2 windowSize{0.0f};
        float eyeAltitude = 0;
        float horizontalDistance = 0;
        float verticalDistance = 0;
        // The view mode and the god-ray samples are the pipelines' constants (WorldGraphics::CombineConstants).
        int32_t unused228 = 0;
        int32_t fxaa = 0;
        int32_t unused236 = 0;
        glm::vec2 godRaySize{1.0f};
        int32_t unused248 = 0;
        float unused252 = 0;
    };

    CombineStage(FrameDrawer& drawer, std::shared_ptr<Vk::DescriptorPool> pool);
    ~CombineStage() override;

    void onFrameBegins() override;
    // The god-ray pass first: the samples past the combine pass's own.
    void recordStageCommands(Vk::CommandBuffer& primary) override;
    VkExtent2D getFramebufferExtent() const override;
    // After the world's draws: the uniforms and the full-window draw.
    void updateData(const glm::mat4& projection);

    static Uniforms computeUniforms(FrameDrawer& drawer, const glm::mat4& projection);

private:
    // Whether the frame's pipelines take the god-ray target's samples (then the glow's box is found).
    bool takesGodRayTarget() const;

    std::shared_ptr<Vk::Buffer> uniformBuffer;
    std::shared_ptr<Vk::DescriptorSet> combineSet;
};

static_assert(sizeof(CombineStage::Uniforms) == 256);
static_assert(offsetof(CombineStage::Uniforms, skyColor) == 192 && offsetof(CombineStage::Uniforms, windowSize) == 208 &&
              offsetof(CombineStage::Uniforms, fxaa) == 232 && offsetof(CombineStage::Uniforms, godRaySize) == 240);
