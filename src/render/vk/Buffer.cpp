/*
 * Creates a Vulkan buffer, binds it to memory from the device's allocator and gives both back on
 * destruction. Any failure on the way is fatal, so a constructed buffer is always bound.
 */
#include "render/vk/Buffer.h"

#include "core/Log.h"
#include "render/vk/Device.h"

namespace Vk {

Buffer::Buffer(std::shared_ptr<Device> device, VkDeviceSize size, VkBufferUsageFlags usage,
               VkMemoryPropertyFlags memoryFlags, VkSharingMode sharingMode)
    : device(std::move(device)), size(size) {
    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = size;
    info.usage = usage;
    info.sharingMode = sharingMode;
    // The parameter of the same name has been moved from, so the member must be used.
    VkDevice raw = this->device->inner();
    if (vkCreateBuffer(raw, &info, nullptr, &buffer) != VK_SUCCESS) crash("Failed to create a buffer!");
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(raw, buffer, &requirements);
    std::optional<MemoryAllocator::Allocation> memory =
        this->device->getAllocator().allocate(requirements, memoryFlags, MemoryAllocator::Tiling::Linear, 16);
    // The allocation may start partway into a memory object, hence the offset.
    if (!memory || vkBindBufferMemory(raw, buffer, memory->memory, memory->offset) != VK_SUCCESS)
        crash("Failed to create a buffer!");
    allocation = *memory;
    // The allocator maps host-visible memory for its whole life. Memory that is
    // host-visible without being asked for stays out of reach, as on a GPU.
    if (memoryFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) {
        if (!allocation.mapped) crash("Failed to create a buffer!");
        mapped = allocation.mapped;
    }
}

// The buffer goes before its memory is returned, so no live buffer refers to a freed range. The
// shared device pointer keeps the device alive until then.
Buffer::~Buffer() {
    vkDestroyBuffer(device->inner(), buffer, nullptr);
    device->getAllocator().free(allocation);
}

// Works only if the constructor was asked for host-visible memory.
void* Buffer::hostdata() const {
    if (!mapped) crash("hostdata() called on a non-host-visible buffer!");
    return mapped;
}

void Buffer::flush(VkDeviceSize offset, VkDeviceSize size) { device->getAllocator().flush(allocation, offset, size); }

} // namespace Vk
