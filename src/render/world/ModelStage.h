#pragma once
// The model stage: voxel models (players, dropped items, block items) drawn
// over the terrain's targets, each as one 36-vertex cube around its voxel
// box whose fragments march through the voxels. Every draw takes the model
// matrix pushed last. A frame draws at most maxModelsPerFrame models; the
// rest are dropped and counted, and the first frame of the screen that
// drops any says so in the log.
#include <cstdint>
#include <memory>

#include <glm/mat4x4.hpp>

#include "render/world/PipelineStage.h"

namespace Vk {
class DescriptorSet;
} // namespace Vk

class ModelStage : public DrawStage {
public:
    static constexpr uint32_t maxModelsPerFrame = 8192;

    ModelStage(FrameDrawer& drawer, std::shared_ptr<Vk::DescriptorSet> frameSet);

    void onFrameBegins() override;
    // Pushes the model matrix and the inverse of projection × view × model
    // (128 bytes) with the drawer's current projection and view.
    void setModelMatrix(const glm::mat4& model);
    // The model's voxels as set 1, then the cube; dropped past the bound.
    void drawModel(Vk::DescriptorSet& modelSet);

    uint32_t getDrawnThisFrame() const { return drawnThisFrame; }
    uint64_t getDroppedModels() const { return droppedModels; }

private:
    std::shared_ptr<Vk::DescriptorSet> frameSet;
    uint32_t drawnThisFrame = 0;
    uint64_t droppedModels = 0;
};
