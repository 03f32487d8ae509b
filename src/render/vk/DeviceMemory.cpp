/*
 * Ties one dedicated allocation to an object's lifetime: the constructor takes it from the
 * device's allocator, and the destructor returns it to the same one.
 */
#include "render/vk/DeviceMemory.h"

#include "core/Log.h"
#include "render/vk/Device.h"

namespace Vk {

DeviceMemory::DeviceMemory(std::shared_ptr<Device> device, uint32_t memoryType, VkDeviceSize size)
    : device(std::move(device)) {
    std::optional<MemoryAllocator::Allocation> memory =
        this->device->getAllocator().allocateDedicated(memoryType, size);
    if (!memory) crash("Failed to allocate GPU memory!");
    allocation = *memory;
}

DeviceMemory::~DeviceMemory() { device->getAllocator().free(allocation); }

} // namespace Vk
