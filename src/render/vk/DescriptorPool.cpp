/*
 * Creates descriptor pools, either from one descriptor type or from a list gathered by the
 * builder. Both ways end in the constructor that takes a list of sizes.
 */
#include "render/vk/DescriptorPool.h"

#include "core/Log.h"
#include "render/vk/Device.h"

namespace Vk {

DescriptorPool::Builder& DescriptorPool::Builder::addDescriptorType(VkDescriptorType type, uint32_t count) {
    sizes.push_back({type, count});
    return *this;
}

// The sizes are only read, so one builder can build several pools. Each count is a total for the
// whole pool, not per set: 4 sets with 2 descriptors of a type each need a count of 8.
std::shared_ptr<DescriptorPool> DescriptorPool::Builder::build(std::shared_ptr<Device> device, uint32_t maxSets) const {
    return std::make_shared<DescriptorPool>(std::move(device), sizes, maxSets);
}

DescriptorPool::DescriptorPool(std::shared_ptr<Device> device, VkDescriptorType type, uint32_t count,
                               uint32_t maxSets)
    : DescriptorPool(std::move(device), std::vector<VkDescriptorPoolSize>{{type, count}}, maxSets) {}

DescriptorPool::DescriptorPool(std::shared_ptr<Device> device, const std::vector<VkDescriptorPoolSize>& sizes,
                               uint32_t maxSets)
    : device(std::move(device)) {
    VkDescriptorPoolCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    // Without this flag sets could not be freed singly, as the destructor of DescriptorSet does.
    info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    info.maxSets = maxSets;
    info.poolSizeCount = static_cast<uint32_t>(sizes.size());
    info.pPoolSizes = sizes.data();
    if (vkCreateDescriptorPool(this->device->inner(), &info, nullptr, &pool) != VK_SUCCESS)
        crash("Failed to create descriptor pool!");
}

DescriptorPool::~DescriptorPool() { vkDestroyDescriptorPool(device->inner(), pool, nullptr); }

} // namespace Vk
