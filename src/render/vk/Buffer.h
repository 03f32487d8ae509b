#pragma once
// A buffer with its memory; host-visible buffers stay mapped for their whole life.
#include <vulkan/vulkan.h>

#include <memory>

#include "render/vk/MemoryAllocator.h"

namespace Vk {

class Device;

class Buffer {
public:
    // Memory the host writes directly (staging), with no flushes needed.
    static constexpr VkMemoryPropertyFlags hostMemory =
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

    // The memory has every flag of memoryFlags; a failure ends the process.
    Buffer(std::shared_ptr<Device> device, VkDeviceSize size, VkBufferUsageFlags usage,
           VkMemoryPropertyFlags memoryFlags, VkSharingMode sharingMode = VK_SHARING_MODE_EXCLUSIVE);
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    VkBuffer inner() const { return buffer; }
    VkDeviceSize getSize() const { return size; }
    // The mapped address; ends the process for a buffer that is not host-visible.
    void* hostdata() const;
    // Makes host writes to the range visible to the device (memory that is not host-coherent).
    void flush(VkDeviceSize offset, VkDeviceSize size);

private:
    std::shared_ptr<Device> device;
    VkBuffer buffer = VK_NULL_HANDLE;
    MemoryAllocator::Allocation allocation;
    void* mapped = nullptr;
    VkDeviceSize size;
};

} // namespace Vk
