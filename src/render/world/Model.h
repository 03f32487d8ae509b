#pragma once
// A voxel sprite on the GPU, drawable at any transform by the model programs:
// its voxels lie in a device-local storage buffer (sizes x, y, z as i32, a
// reserved word, then one u32 per voxel, red << 24 | green << 16 | blue << 8
// | alpha, x fastest, then y, then z), bound at binding 0 of a set of
// WorldDisplay::modelDescriptorSetLayout; the programs find the voxels from
// a cube of 36 vertices around the box.
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/VoxelSprite.h"

namespace Vk {
class Buffer;
class DescriptorSet;
} // namespace Vk
class GraphicsContext;
class WorldDisplay;

class Model {
public:
    Model(std::shared_ptr<Vk::Buffer> voxelBuffer, std::shared_ptr<Vk::DescriptorSet> modelSet);

    const std::shared_ptr<Vk::Buffer>& getVoxelBuffer() const { return voxelBuffer; }
    // Set 1 of the model pipeline.
    Vk::DescriptorSet& getModelSet() const { return *modelSet; }
    // Draws the model in the model stage of the display's current frame
    // drawer under the matrix set last (FrameDrawer::setModelMatrix).
    void draw(GraphicsContext& context, WorldDisplay& display) const;

    // Any thread: at the start of the next frame the render thread makes the
    // model of the sprite, stores it in target and counts. The sprite and
    // target must live until then. Without a graphics context nothing is
    // made and the call counts at once.
    static void renderModel(std::shared_ptr<Model>& target, const VoxelSprite& sprite,
                            std::atomic<uint32_t>& progress);

    // The models of the global voxel sprites of the same names, empty until
    // the loading screen has made them.
#define KELMORVANE_DECLARE_MODEL(name) static std::shared_ptr<Model> name;
    KELMORVANE_VOXEL_MODELS(KELMORVANE_DECLARE_MODEL)
#undef KELMORVANE_DECLARE_MODEL
    // Empties the global models (the device is idle and going away).
    static void releaseAll();

private:
    std::shared_ptr<Vk::Buffer> voxelBuffer;
    std::shared_ptr<Vk::DescriptorSet> modelSet;
};
