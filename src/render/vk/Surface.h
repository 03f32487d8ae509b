#pragma once
// The window's Vulkan surface.
#include <vulkan/vulkan.h>

#include <memory>

struct SDL_Window;

namespace Vk {

class Instance;

class Surface {
public:
    // A failure ends the process.
    Surface(SDL_Window* window, std::shared_ptr<Instance> instance);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    VkSurfaceKHR inner() const { return surface; }
    const std::shared_ptr<Instance>& getInstance() const { return instance; }

private:
    std::shared_ptr<Instance> instance;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
};

} // namespace Vk
