/*
 * Wraps one Vulkan fence, from creation to destruction, with calls to reset it and wait on it.
 */
#include "render/vk/Fence.h"

#include "core/Log.h"
#include "render/vk/Device.h"

namespace Vk {

Fence::Fence(std::shared_ptr<Device> device, VkFenceCreateFlags flags) : device(std::move(device)) {
    VkFenceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    info.flags = flags;
    if (vkCreateFence(this->device->inner(), &info, nullptr, &fence) != VK_SUCCESS)
        crash("Failed to create a Vulkan fence!");
}

Fence::~Fence() { vkDestroyFence(device->inner(), fence, nullptr); }

void Fence::reset() { vkResetFences(device->inner(), 1, &fence); }

// A time-out and an error both return false. Waiting leaves the fence signalled; reset must clear
// it before reuse.
bool Fence::wait(uint64_t timeout) {
    return vkWaitForFences(device->inner(), 1, &fence, VK_TRUE, timeout) == VK_SUCCESS;
}

} // namespace Vk
