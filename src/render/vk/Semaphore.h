#pragma once
// A binary semaphore.
#include <vulkan/vulkan.h>

#include <memory>

namespace Vk {

class Device;

class Semaphore {
public:
    // A failure ends the process.
    explicit Semaphore(std::shared_ptr<Device> device);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    VkSemaphore inner() const { return semaphore; }

private:
    std::shared_ptr<Device> device;
    VkSemaphore semaphore = VK_NULL_HANDLE;
};

} // namespace Vk
