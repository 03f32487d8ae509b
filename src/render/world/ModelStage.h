#pragma once
// The model stage: voxel models (players, dropped items, block items) drawn
// over the terrain's targets, each as one 36-vertex cube around its voxel
// box whose fragments march through the voxels. Each model drawn takes the
// matrix set last; the frame's models are gathered as instances (the model
// matrix and the inverse of projection × view × model, 128 bytes each) in a
// host-visible buffer of the stage, and the frame ends with one instanced
// draw per model. A frame draws at most maxModelsPerFrame models; the rest
// are dropped and counted, and the first frame of the screen that drops any
// says so in the log.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>

#include "render/world/PipelineStage.h"

namespace Vk {
class Buffer;
class DescriptorPool;
class DescriptorSet;
} // namespace Vk

class ModelStage : public DrawStage {
public:
    static constexpr uint32_t maxModelsPerFrame = 8192;

    // One model drawn, as the model programs read it (set 2, by instance).
    struct Instance {
        glm::mat4 model;
        glm::mat4 inverseProjectionViewModel;
    };

    ModelStage(FrameDrawer& drawer, std::shared_ptr<Vk::DescriptorSet> frameSet);
    ~ModelStage() override;

    void onFrameBegins() override;
    // Writes the frame's instances and records one draw per model.
    void onFrameEnds() override;
    // The matrix of the models drawn next.
    void setModelMatrix(const glm::mat4& model);
    // One instance of the model whose voxels are modelSet (set 1) under the
    // matrix set last, drawn when the frame ends; dropped past the bound.
    // The set lives until the frame has been drawn.
    void drawModel(Vk::DescriptorSet& modelSet);

    // Models drawn in the frame recorded last, and the draws they took.
    uint32_t getDrawnThisFrame() const { return drawnThisFrame; }
    uint32_t getDrawCallsThisFrame() const { return drawCallsThisFrame; }
    uint64_t getDroppedModels() const { return droppedModels; }

private:
    struct Batch {
        Vk::DescriptorSet* modelSet;
        uint32_t count;
        uint32_t first;
    };

    std::shared_ptr<Vk::DescriptorSet> frameSet;
    std::shared_ptr<Vk::Buffer> instanceBuffer;
    std::shared_ptr<Vk::DescriptorPool> instancePool;
    std::shared_ptr<Vk::DescriptorSet> instanceSet;
    glm::mat4 modelMatrix{1.0f};
    // The frame's instances in the order drawn, with the batch of each.
    std::vector<Instance> instances;
    std::vector<uint32_t> batchOfInstance;
    std::vector<Batch> batches;
    std::unordered_map<const Vk::DescriptorSet*, uint32_t> batchOfSet;
    std::vector<uint32_t> cursors;
    uint32_t drawnThisFrame = 0;
    uint32_t drawCallsThisFrame = 0;
    uint64_t droppedModels = 0;
};
