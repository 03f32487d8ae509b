#pragma once
// A descriptor pool whose sets are freed one by one.
#include <vulkan/vulkan.h>

#include <memory>
#include <vector>

namespace Vk {

class Device;

class DescriptorPool {
public:
    class Builder {
    public:
        Builder& addDescriptorType(VkDescriptorType type, uint32_t count);
        std::shared_ptr<DescriptorPool> build(std::shared_ptr<Device> device, uint32_t maxSets) const;

    private:
        std::vector<VkDescriptorPoolSize> sizes;
    };

    // One pool size. A failure ends the process.
    DescriptorPool(std::shared_ptr<Device> device, VkDescriptorType type, uint32_t count, uint32_t maxSets);
    DescriptorPool(std::shared_ptr<Device> device, const std::vector<VkDescriptorPoolSize>& sizes, uint32_t maxSets);
    ~DescriptorPool();
    DescriptorPool(const DescriptorPool&) = delete;
    DescriptorPool& operator=(const DescriptorPool&) = delete;

    VkDescriptorPool inner() const { return pool; }

private:
    std::shared_ptr<Device> device;
    VkDescriptorPool pool = VK_NULL_HANDLE;
};

} // namespace Vk
