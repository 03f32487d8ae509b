#pragma once
#include <vulkan/vulkan.h>

#include <cstdint>
#include <memory>

namespace Vk {

class Device;

class Fence {
public:
    // VK_FENCE_CREATE_SIGNALED_BIT starts it signalled. A failure ends the process.
    Fence(std::shared_ptr<Device> device, VkFenceCreateFlags flags = 0);
    ~Fence();
    Fence(const Fence&) = delete;
    Fence& operator=(const Fence&) = delete;

    VkFence inner() const { return fence; }
    void reset();
    // True when signalled within the time-out (nanoseconds; 0 polls, UINT64_MAX waits without limit).
    bool wait(uint64_t timeout = UINT64_MAX);

private:
    std::shared_ptr<Device> device;
    VkFence fence = VK_NULL_HANDLE;
};

} // namespace Vk
