#pragma once
// Device memory for the few buffers that need it, one allocation each,
// counted per memory heap.
#include <vulkan/vulkan.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace Vk {

class MemoryAllocator {
public:
    struct Allocation {
        VkDeviceMemory memory = VK_NULL_HANDLE;
        VkDeviceSize size = 0;
        uint32_t heap = 0;
    };

    MemoryAllocator(VkPhysicalDevice physicalDevice, VkDevice device);

    // Memory of a type that the requirement allows and that has every wanted
    // flag; ends the process when the device has none or is out of memory.
    Allocation allocate(const VkMemoryRequirements& requirements, VkMemoryPropertyFlags flags);
    void free(Allocation& allocation);
    // Bytes allocated in the heap now.
    VkDeviceSize getHeapUsage(uint32_t heap) const;

    // The first memory type among the allowed bits that has every wanted flag.
    static std::optional<uint32_t> findMemoryType(const VkPhysicalDeviceMemoryProperties& properties,
                                                  uint32_t allowedTypeBits, VkMemoryPropertyFlags flags);

private:
    VkDevice device;
    VkPhysicalDeviceMemoryProperties properties{};
    std::vector<std::atomic<VkDeviceSize>> heapUsage;
};

} // namespace Vk
