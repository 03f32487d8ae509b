#pragma once
// A command pool of one queue family. Used by one thread at a time.
#include <vulkan/vulkan.h>

#include <memory>

namespace Vk {

class Device;

class CommandPool {
public:
    // A failure ends the process.
    CommandPool(std::shared_ptr<Device> device, VkCommandPoolCreateFlags flags, uint32_t queueFamily);
    ~CommandPool();
    CommandPool(const CommandPool&) = delete;
    CommandPool& operator=(const CommandPool&) = delete;

    VkCommandPool inner() const { return pool; }

private:
    std::shared_ptr<Device> device;
    VkCommandPool pool = VK_NULL_HANDLE;
};

} // namespace Vk
