/*
 * Packs a sprite into a header and one colour word per voxel, and moves it through a staging
 * buffer into device memory. The constructor creates both buffers and fills the staging one, so
 * the sprite is not needed afterwards. makeModel then records the copy, blocks until the GPU has
 * done it and wraps the device buffer with a descriptor set. GraphicsContext::instance must exist
 * before construction.
 */
#include "render/world/VoxelSpriteRenderer.h"

#include <cstring>

#include "blocks/BlockAtlas.h"
#include "core/Log.h"
#include "core/VoxelSprite.h"
#include "render/GraphicsContext.h"
#include "render/vk/Buffer.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/DescriptorPool.h"
#include "render/vk/DescriptorSet.h"
#include "render/vk/Fence.h"
#include "render/world/Model.h"
#include "screens/WorldDisplay.h"

// The volume is widened to 64 bits before the multiplication, so the byte count cannot overflow an
// int. A 2 x 3 x 4 sprite takes 16 + 4 × 24 = 112 bytes.
uint64_t VoxelSpriteRenderer::bufferSize(const VoxelSprite& sprite) {
    return headerBytes + 4 * static_cast<uint64_t>(sprite.getVolume());
}

// out must have room for bufferSize(sprite) bytes. x runs fastest, then y, then z: in a 2 x 3 x 4
// sprite voxel (1, 2, 3) is number 1 + 2 × (2 + 3 × 3) = 23, at byte 16 + 4 × 23 = 108.
void VoxelSpriteRenderer::pack(const VoxelSprite& sprite, uint8_t* out) {
    const glm::ivec3 spriteSize = sprite.getSize();
    const int32_t header[4] = {spriteSize.x, spriteSize.y, spriteSize.z, 0};
    std::memcpy(out, header, sizeof header);
    uint8_t* word = out + headerBytes;
    for (int z = 0; z < spriteSize.z; ++z)
        for (int y = 0; y < spriteSize.y; ++y)
            for (int x = 0; x < spriteSize.x; ++x) {
                const uint32_t packed = BlockAtlas::encodeColor(sprite.at(x, y, z));
                std::memcpy(word, &packed, 4);
                word += 4;
            }
}

VoxelSpriteRenderer::VoxelSpriteRenderer(const VoxelSprite& sprite) : size(bufferSize(sprite)) {
    const std::shared_ptr<Vk::Device>& device = GraphicsContext::instance->getDevice();
    staging = std::make_shared<Vk::Buffer>(device, size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, Vk::Buffer::hostMemory);
    voxelBuffer = std::make_shared<Vk::Buffer>(device, size,
                                               VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                                               VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    pack(sprite, static_cast<uint8_t*>(staging->hostdata()));
}

VoxelSpriteRenderer::~VoxelSpriteRenderer() = default;

std::shared_ptr<Model> VoxelSpriteRenderer::makeModel() {
    if (!WorldDisplay::modelDescriptorSetLayout)
        crash("Sanity check failed: a model made before the in-game screen's static objects");
    GraphicsContext& context = *GraphicsContext::instance;
    const std::shared_ptr<Vk::Device>& device = context.getDevice();
    auto pool = std::make_shared<Vk::DescriptorPool>(device, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, 3);
    std::shared_ptr<Vk::CommandBuffer> commands = context.createAsyncCommandBuffer();
    commands->reset();
    commands->begin(VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT);
    commands->transitionBufferToTransferDst(*voxelBuffer);
    commands->copyBuffer(*staging, 0, *voxelBuffer, 0, size);
    // Both model programs read the voxels.
    commands->barrier(*voxelBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                      VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                      VK_ACCESS_SHADER_READ_BIT);
    commands->end();
    Vk::Fence done(device);
    commands->submit(&done);
    // Without this wait a temporary renderer could free the staging buffer while the copy still
    // reads it; the Model gets only the device buffer and the set.
    done.wait();
    auto modelSet = std::make_shared<Vk::DescriptorSet>(device, pool, WorldDisplay::modelDescriptorSetLayout);
    modelSet->setStorageBuffer(0, *voxelBuffer, 0, VK_WHOLE_SIZE);
    return std::make_shared<Model>(voxelBuffer, modelSet);
}
