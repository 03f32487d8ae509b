/*
 * Collects descriptor bindings in a builder and turns them into a Vulkan layout handle that lives
 * as long as its object. Each added binding goes into the builder's list, and the build step hands
 * that list to the constructor, which makes the Vulkan call.
 */
#include "render/vk/DescriptorSetLayout.h"

#include "core/Log.h"
#include "render/vk/Device.h"

namespace Vk {

DescriptorSetLayout::Builder& DescriptorSetLayout::Builder::addBinding(uint32_t binding, VkDescriptorType type,
                                                                       uint32_t count, VkShaderStageFlags stages) {
    VkDescriptorSetLayoutBinding entry{};
    entry.binding = binding;
    entry.descriptorType = type;
    entry.descriptorCount = count;
    entry.stageFlags = stages;
    bindings.push_back(entry);
    return *this;
}

// The builder keeps its list, so it can build again; bindings added afterwards reach later layouts
// only.
std::shared_ptr<DescriptorSetLayout> DescriptorSetLayout::Builder::build(std::shared_ptr<Device> device) const {
    return std::make_shared<DescriptorSetLayout>(std::move(device), bindings);
}

DescriptorSetLayout::DescriptorSetLayout(std::shared_ptr<Device> device,
                                         const std::vector<VkDescriptorSetLayoutBinding>& bindings)
    : device(std::move(device)) {
    VkDescriptorSetLayoutCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    info.bindingCount = static_cast<uint32_t>(bindings.size());
    // Vulkan reads this array only during the create call, so the vector needn't outlive the
    // constructor.
    info.pBindings = bindings.data();
    if (vkCreateDescriptorSetLayout(this->device->inner(), &info, nullptr, &layout) != VK_SUCCESS)
        crash("Failed to create descriptor set layout!");
}

DescriptorSetLayout::~DescriptorSetLayout() { vkDestroyDescriptorSetLayout(device->inner(), layout, nullptr); }

} // namespace Vk
