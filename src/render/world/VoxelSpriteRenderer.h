#pragma once
// Puts one voxel sprite on the GPU as a Model: the sprite is packed into a
// staging buffer at construction, and makeModel copies it to the device on a
// one-shot command buffer, waits for the copy and makes the model. Render
// thread; a renderer serves one upload.
#include <cstdint>
#include <memory>

class Model;
class VoxelSprite;

namespace Vk {
class Buffer;
} // namespace Vk

class VoxelSpriteRenderer {
public:
    static constexpr uint64_t headerBytes = 16;

    explicit VoxelSpriteRenderer(const VoxelSprite& sprite);
    ~VoxelSpriteRenderer();

    std::shared_ptr<Model> makeModel();

    // The voxel buffer's bytes: 16 + 4 per voxel.
    uint64_t getSize() const { return size; }
    const std::shared_ptr<Vk::Buffer>& getStaging() const { return staging; }

    // Writes the buffer form of the sprite (size bytes) to out.
    static void pack(const VoxelSprite& sprite, uint8_t* out);
    static uint64_t bufferSize(const VoxelSprite& sprite);

private:
    uint64_t size;
    std::shared_ptr<Vk::Buffer> staging;
    std::shared_ptr<Vk::Buffer> voxelBuffer;
};
