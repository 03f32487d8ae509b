/*
 * Creates a command pool and destroys it with the object. Destroying the pool frees the command
 * buffers allocated from it, which is why each CommandBuffer holds a shared pointer to its pool.
 */
#include "render/vk/CommandPool.h"

#include "core/Log.h"
#include "render/vk/Device.h"

namespace Vk {

CommandPool::CommandPool(std::shared_ptr<Device> device, VkCommandPoolCreateFlags flags, uint32_t queueFamily)
    : device(std::move(device)) {
    VkCommandPoolCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    info.flags = flags;
    info.queueFamilyIndex = queueFamily;
    if (vkCreateCommandPool(this->device->inner(), &info, nullptr, &pool) != VK_SUCCESS)
        crash("Failed to create command pool!");
}

CommandPool::~CommandPool() { vkDestroyCommandPool(device->inner(), pool, nullptr); }

} // namespace Vk
