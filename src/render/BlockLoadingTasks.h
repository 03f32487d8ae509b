#pragma once
// The client's loading tasks for the blocks' looks, run one after another by
// the loading screen's worker: per block its sprites into the atlas, its icon
// as a material and a model on the GPU and its map colour; per fluid its
// texture; last the atlas's voxel palette and node samples as GPU buffers. The GPU work is
// recorded on the worker and submitted on the render thread at the start of a
// frame; each task counts once when all of it is done. Without a graphics
// context the tasks do their CPU work and count at once.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <glm/vec4.hpp>

class Bitmap;
class Block;
class BlockAtlas;
class BlockRegistry;
class Material;
namespace Vk {
class DescriptorSet;
}

class BlockLoadingTasks {
public:
    using Task = std::function<void(std::atomic<uint32_t>& progress)>;

    // One task per block in registration order, then the fluids' tasks, then
    // the atlas upload. The tasks run one at a time, in order (the atlas
    // takes the blocks' sprites in turn; the block tasks share one cache of
    // face textures, which the atlas task lets go).
    static void addLoadingTasks(BlockRegistry& registry, std::vector<Task>& tasks);

    // The block's sprites go into the registry's atlas; its 8 × 8 icon becomes
    // its icon material and gives its map colour, and its icon sprite becomes
    // its icon model (with a graphics context).
    static void loadBlock(BlockRegistry& registry, Block& block, std::atomic<uint32_t>& progress);
    // A fluid's texture "blocktex/<texture>.png" (the loader's default image
    // when missing) as an 8 × 8 material.
    static void loadFluidTexture(const std::string& texture, Material& material, std::atomic<uint32_t>& progress);
    // The palette (binding 0, a uniform texel buffer of one word a texel) and
    // the node samples (binding 1, a storage buffer) of the palette descriptor set; the atlas keeps the palette length and frees
    // the palette once the copy is done.
    static void loadVoxelPalette(BlockAtlas& atlas, std::atomic<uint32_t>& progress);
    // Null until the palette upload is complete. Render thread.
    static Vk::DescriptorSet* getVoxelPaletteDescSet();

    // The average of the icon's pixels with alpha of at least 0.01, taken in
    // linear colour and given back in sRGB with alpha 1; `previous` when no
    // pixel counts.
    static glm::vec4 computeMapColor(const Bitmap& icon, const glm::vec4& previous);

    // Drops the palette's GPU objects and the registry's block icon models
    // (the device is idle and going away).
    static void releaseGpuObjects();
};
