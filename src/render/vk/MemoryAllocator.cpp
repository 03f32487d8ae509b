#include "render/vk/MemoryAllocator.h"

#include "core/Log.h"

namespace Vk {

MemoryAllocator::MemoryAllocator(VkPhysicalDevice physicalDevice, VkDevice device) : device(device) {
    vkGetPhysicalDeviceMemoryProperties(physicalDevice, &properties);
    heapUsage = std::vector<std::atomic<VkDeviceSize>>(properties.memoryHeapCount);
}

std::optional<uint32_t> MemoryAllocator::findMemoryType(const VkPhysicalDeviceMemoryProperties& properties,
                                                        uint32_t allowedTypeBits, VkMemoryPropertyFlags flags) {
    for (uint32_t i = 0; i < properties.memoryTypeCount && i < 32; ++i) {
        if ((allowedTypeBits & (1u << i)) && (properties.memoryTypes[i].propertyFlags & flags) == flags) return i;
    }
    return std::nullopt;
}

MemoryAllocator::Allocation MemoryAllocator::allocate(const VkMemoryRequirements& requirements,
                                                      VkMemoryPropertyFlags flags) {
    std::optional<uint32_t> type = findMemoryType(properties, requirements.memoryTypeBits, flags);
    if (!type) crash("Failed to find a suitable memory type!");
    VkMemoryAllocateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    info.allocationSize = requirements.size;
    info.memoryTypeIndex = *type;
    Allocation allocation;
    if (vkAllocateMemory(device, &info, nullptr, &allocation.memory) != VK_SUCCESS)
        crash(formatString("Failed to allocate $+ bytes of device memory!", requirements.size));
    allocation.size = requirements.size;
    allocation.heap = properties.memoryTypes[*type].heapIndex;
    heapUsage[allocation.heap] += allocation.size;
    return allocation;
}

void MemoryAllocator::free(Allocation& allocation) {
    if (allocation.memory == VK_NULL_HANDLE) return;
    vkFreeMemory(device, allocation.memory, nullptr);
    heapUsage[allocation.heap] -= allocation.size;
    allocation = Allocation{};
}

VkDeviceSize MemoryAllocator::getHeapUsage(uint32_t heap) const {
    return heap < heapUsage.size() ? heapUsage[heap].load() : 0;
}

} // namespace Vk
