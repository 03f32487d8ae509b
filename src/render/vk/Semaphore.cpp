/*
 * Creates a semaphore, unsignalled at first, and destroys it with the object; submitted GPU work
 * must have finished using it by then.
 */
#include "render/vk/Semaphore.h"

#include "core/Log.h"
#include "render/vk/Device.h"

namespace Vk {

Semaphore::Semaphore(std::shared_ptr<Device> device) : device(std::move(device)) {
    VkSemaphoreCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    if (vkCreateSemaphore(this->device->inner(), &info, nullptr, &semaphore) != VK_SUCCESS)
        crash("Failed to create a Vulkan semaphore!");
}

Semaphore::~Semaphore() { vkDestroySemaphore(device->inner(), semaphore, nullptr); }

} // namespace Vk
