#pragma once
// Raw device memory of one memory type, outside the allocator's blocks.
#include <vulkan/vulkan.h>

#include <memory>

#include "render/vk/MemoryAllocator.h"

namespace Vk {

class Device;

class DeviceMemory {
public:
    // A failure ends the process.
    DeviceMemory(std::shared_ptr<Device> device, uint32_t memoryType, VkDeviceSize size);
    ~DeviceMemory();
    DeviceMemory(const DeviceMemory&) = delete;
    DeviceMemory& operator=(const DeviceMemory&) = delete;

    VkDeviceMemory inner() const { return allocation.memory; }
    VkDeviceSize getSize() const { return allocation.size; }

private:
    std::shared_ptr<Device> device;
    MemoryAllocator::Allocation allocation;
};

} // namespace Vk
