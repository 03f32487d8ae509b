#pragma once
// One descriptor set, given back to its pool when destroyed.
#include <vulkan/vulkan.h>

#include <memory>

namespace Vk {

class Buffer;
class BufferView;
class DescriptorPool;
class DescriptorSetLayout;
class Device;
class ImageView;
class Sampler;

class DescriptorSet {
public:
    // A failure ends the process.
    DescriptorSet(std::shared_ptr<Device> device, std::shared_ptr<DescriptorPool> pool,
                  const std::shared_ptr<DescriptorSetLayout>& layout);
    // A set of one descriptor of the type in a pool of its own, which goes
    // with the set: sets replaced while the frames in flight still hold the
    // old ones then never run a shared pool out of room.
    static std::shared_ptr<DescriptorSet> inOwnPool(std::shared_ptr<Device> device, VkDescriptorType type,
                                                    const std::shared_ptr<DescriptorSetLayout>& layout);
    ~DescriptorSet();
    DescriptorSet(const DescriptorSet&) = delete;
    DescriptorSet& operator=(const DescriptorSet&) = delete;

    VkDescriptorSet inner() const { return set; }

    // Each writes array element 0 of the binding.
    // A sampled image in layout SHADER_READ_ONLY_OPTIMAL.
    void setImageSampler(uint32_t binding, const ImageView& view, const Sampler& sampler);
    // A storage image in layout GENERAL.
    void setStorageImage(uint32_t binding, const ImageView& view);
    void setStorageBuffer(uint32_t binding, const Buffer& buffer, VkDeviceSize offset, VkDeviceSize range);
    void setUniformBuffer(uint32_t binding, const Buffer& buffer, VkDeviceSize offset, VkDeviceSize range);
    void setUniformTexelBuffer(uint32_t binding, const BufferView& view);

private:
    void writeImage(uint32_t binding, VkDescriptorType type, const VkDescriptorImageInfo& image);
    void writeBuffer(uint32_t binding, VkDescriptorType type, const VkDescriptorBufferInfo& buffer);
    // One descriptor at the binding; `write` names only what it describes.
    void update(uint32_t binding, VkDescriptorType type, VkWriteDescriptorSet write);

    std::shared_ptr<Device> device;
    std::shared_ptr<DescriptorPool> pool;
    VkDescriptorSet set = VK_NULL_HANDLE;
};

} // namespace Vk
