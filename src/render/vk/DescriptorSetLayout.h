/*
 * Declares an owner of one descriptor set layout and the chained builder that gathers its
 * bindings.
 */
#pragma once
#include <vulkan/vulkan.h>

#include <memory>
#include <vector>

namespace Vk {

class Device;

class DescriptorSetLayout {
public:
    class Builder {
    public:
        Builder& addBinding(uint32_t binding, VkDescriptorType type, uint32_t count, VkShaderStageFlags stages);
        // The bindings in the order added. A failure ends the process.
        std::shared_ptr<DescriptorSetLayout> build(std::shared_ptr<Device> device) const;

    private:
        std::vector<VkDescriptorSetLayoutBinding> bindings;
    };

    DescriptorSetLayout(std::shared_ptr<Device> device, const std::vector<VkDescriptorSetLayoutBinding>& bindings);
    ~DescriptorSetLayout();
    // A copy would hold the same handle, and both destructors would destroy it.
    DescriptorSetLayout(const DescriptorSetLayout&) = delete;
    DescriptorSetLayout& operator=(const DescriptorSetLayout&) = delete;

    VkDescriptorSetLayout inner() const { return layout; }

private:
    // Shared ownership keeps the device alive until the destructor has passed it to Vulkan.
    std::shared_ptr<Device> device;
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
};

} // namespace Vk
