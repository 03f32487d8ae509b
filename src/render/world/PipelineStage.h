#pragma once
// The steps of the in-game frame. A PipelineStage has a name, optional GPU
// timing (two timestamps around its commands, read back two frames later)
// and the two calls of a frame: initFrame, then recordStageCommands through
// encodeInto. A DrawStage records its draws into a secondary command buffer
// of its own, inside its render pass, and replays it in the frame's primary
// buffer, so the world's draws can be recorded in any order.
#include <vulkan/vulkan.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/AverageTimeTracker.h"

class FrameDrawer;
namespace Vk {
class CommandBuffer;
class Framebuffer;
class Pipeline;
class QueryPool;
class RenderPass;
} // namespace Vk

class PipelineStage {
public:
    // Timing only when the device has timer queries.
    PipelineStage(std::string name, bool timed);
    virtual ~PipelineStage();
    PipelineStage(const PipelineStage&) = delete;
    PipelineStage& operator=(const PipelineStage&) = delete;

    virtual void initFrame() = 0;
    virtual void recordStageCommands(Vk::CommandBuffer& primary) = 0;
    virtual bool isEnabled() const { return true; }

    // The timing sample of this drawer's earlier frame, new timestamps and
    // the stage's commands.
    void encodeInto(Vk::CommandBuffer& primary);

    const std::string& getName() const { return name; }
    const AverageTimeTracker& getTimeTracker() const { return timeTracker; }
    bool hasTiming() const { return queryPool != nullptr; }
    // The latest timing sample (milliseconds) and how many were taken.
    double getLatestMs() const { return latestMs; }
    uint64_t getSampleCount() const { return sampleCount; }

protected:
    std::unique_ptr<Vk::QueryPool> queryPool;
    bool hasTimingSample = false;
    std::string name;
    AverageTimeTracker timeTracker;
    double latestMs = 0;
    uint64_t sampleCount = 0;
};

class DrawStage : public PipelineStage {
public:
    template<typename T>
    using Getter = std::function<T&()>;

    DrawStage(std::string name, FrameDrawer& drawer, Getter<Vk::RenderPass> renderPass,
              Getter<Vk::Framebuffer> framebuffer, Getter<Vk::Pipeline> pipeline,
              std::vector<VkClearValue> clearValues = {});

    // Begins the stage buffer inside the render pass, binds the pipeline,
    // sets viewport and scissor to the framebuffer extent, then onFrameBegins.
    void initFrame() override;
    // onFrameEnds, then the render pass on the primary buffer around the stage buffer.
    void recordStageCommands(Vk::CommandBuffer& primary) override;

    virtual void onFrameBegins() = 0;
    virtual void onFrameEnds() {}
    // Viewport and scissor over the framebuffer extent.
    void coverFramebuffer(Vk::CommandBuffer& buffer) const;
    // The render size of the display unless overridden.
    virtual VkExtent2D getFramebufferExtent() const;

    Vk::CommandBuffer& getStageBuffer() { return *stageBuffer; }

protected:
    FrameDrawer& drawer;
    Getter<Vk::RenderPass> renderPass;
    Getter<Vk::Framebuffer> framebuffer;
    Getter<Vk::Pipeline> pipeline;
    std::shared_ptr<Vk::CommandBuffer> stageBuffer;
    std::vector<VkClearValue> clearValues;
};
