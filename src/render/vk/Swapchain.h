#pragma once
// The swapchain of the window's surface, replaced as a whole when the window changes.
#include <vulkan/vulkan.h>

#include <memory>
#include <optional>
#include <vector>

#include "render/vk/Device.h"

namespace Vk {

class Fence;
class Semaphore;
class Surface;

class Swapchain {
public:
    // What the swapchain is created with, chosen from what the surface supports.
    struct Plan {
        VkSurfaceFormatKHR format{};
        VkPresentModeKHR presentMode = VK_PRESENT_MODE_FIFO_KHR;
        VkExtent2D extent{};
        uint32_t imageCount = 0;
        VkSharingMode sharingMode = VK_SHARING_MODE_EXCLUSIVE;
        std::vector<uint32_t> queueFamilies; // for concurrent sharing: graphics, then present
        VkSurfaceTransformFlagBitsKHR transform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    };

    // For a window of that size in pixels. A failure ends the process.
    Swapchain(std::shared_ptr<Device> device, std::shared_ptr<Surface> surface, uint32_t width, uint32_t height);
    ~Swapchain();
    Swapchain(const Swapchain&) = delete;
    Swapchain& operator=(const Swapchain&) = delete;

    VkSwapchainKHR inner() const { return swapchain; }
    // The image index when the acquire succeeds or is suboptimal; none for any
    // other result, which goes to result when given.
    std::optional<uint32_t> acquireNextImage(uint64_t timeout, const Semaphore* semaphore, const Fence* fence,
                                             VkResult* result = nullptr);
    VkExtent2D getExtent() const { return extent; }
    VkFormat getImageFormat() const { return format.format; }
    // Owned by the swapchain.
    const std::vector<VkImage>& getImages() const { return images; }

    static Plan plan(const Device::SwapchainSupportDetails& support, const Device::QueueFamilies& families,
                     uint32_t width, uint32_t height);
    // B8G8R8A8_SRGB in SRGB_NONLINEAR when offered, else the first; the list must not be empty.
    static VkSurfaceFormatKHR chooseSwapSurfaceFormat(const std::vector<VkSurfaceFormatKHR>& formats);
    // MAILBOX when offered, else FIFO.
    static VkPresentModeKHR chooseSwapPresentMode(const std::vector<VkPresentModeKHR>& modes);
    // The surface's extent, or the requested size within its limits when the surface leaves it open.
    static VkExtent2D chooseSwapExtent(const VkSurfaceCapabilitiesKHR& capabilities, uint32_t width, uint32_t height);
    // One more than the minimum, within the maximum (0: none).
    static uint32_t chooseImageCount(const VkSurfaceCapabilitiesKHR& capabilities);

private:
    std::shared_ptr<Device> device;
    std::shared_ptr<Surface> surface;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    std::vector<VkImage> images;
    VkSurfaceFormatKHR format{};
    VkExtent2D extent{};
};

} // namespace Vk
