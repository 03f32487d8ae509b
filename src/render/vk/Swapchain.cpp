/*
 * Turns what the surface supports and the requested size into a swapchain and hands out its images
 * for drawing. The constructor asks the device for the support details, lets plan settle every
 * choice without touching Vulkan, then creates the swapchain from that plan and keeps its images,
 * format and extent. Callers then acquire image indices, which refer to positions in that image
 * list. A size change needs a new object, since nothing here alters a swapchain once it is made.
 */
#include "render/vk/Swapchain.h"

#include <algorithm>

#include "core/Log.h"
#include "render/vk/Fence.h"
#include "render/vk/Semaphore.h"
#include "render/vk/Surface.h"

namespace Vk {

Swapchain::Swapchain(std::shared_ptr<Device> device, std::shared_ptr<Surface> surface, uint32_t width,
                     uint32_t height)
    : device(std::move(device)), surface(std::move(surface)) {
    Device::SwapchainSupportDetails support = this->device->getSwapchainSupportDetails();
    // Must come before plan, whose format choice falls back to the first list element and so needs
    // at least one.
    if (support.formats.empty()) crash("Failed to create the swap chain!");
    Plan chosen = plan(support, this->device->getQueueFamilies(), width, height);

    VkSwapchainCreateInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    info.surface = this->surface->inner();
    info.minImageCount = chosen.imageCount;
    info.imageFormat = chosen.format.format;
    info.imageColorSpace = chosen.format.colorSpace;
    info.imageExtent = chosen.extent;
    info.imageArrayLayers = 1;
    // Besides being drawn into, the images can be the source of copies.
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    info.imageSharingMode = chosen.sharingMode;
    info.queueFamilyIndexCount = static_cast<uint32_t>(chosen.queueFamilies.size());
    // Exclusive sharing leaves the family list empty, so the count is 0 and the pointer null. The
    // pointer otherwise refers into chosen, which outlives the create call.
    info.pQueueFamilyIndices = chosen.queueFamilies.empty() ? nullptr : chosen.queueFamilies.data();
    info.preTransform = chosen.transform;
    info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    info.presentMode = chosen.presentMode;
    info.clipped = VK_TRUE;
    info.oldSwapchain = VK_NULL_HANDLE;
    VkDevice raw = this->device->inner();
    if (vkCreateSwapchainKHR(raw, &info, nullptr, &swapchain) != VK_SUCCESS) crash("Failed to create the swap chain!");
    uint32_t count = 0;
    // The first call only asks for the number of images, which may exceed the minImageCount
    // requested above. The second fills the list and writes back how many handles it stored, so
    // the last resize drops unfilled ones.
    vkGetSwapchainImagesKHR(raw, swapchain, &count, nullptr);
    images.resize(count);
    vkGetSwapchainImagesKHR(raw, swapchain, &count, images.data());
    images.resize(count);
    format = chosen.format;
    extent = chosen.extent;
}

// The body runs before the members are released, so the device and surface are still held while
// the swapchain is destroyed. Its images go with it, and handles copied from getImages become
// invalid.
Swapchain::~Swapchain() { vkDestroySwapchainKHR(device->inner(), swapchain, nullptr); }

// Vulkan wants at least one of semaphore and fence, because the index can be returned before the
// image is ready for use. Wait on what was passed before drawing into the image.
std::optional<uint32_t> Swapchain::acquireNextImage(uint64_t timeout, const Semaphore* semaphore, const Fence* fence,
                                                    VkResult* result) {
    uint32_t index = 0;
    VkResult acquired = vkAcquireNextImageKHR(device->inner(), swapchain, timeout,
                                              semaphore ? semaphore->inner() : VK_NULL_HANDLE,
                                              fence ? fence->inner() : VK_NULL_HANDLE, &index);
    // Stored before the result is judged, so a caller can tell a suboptimal acquire, which still
    // returns an index, from a full success.
    if (result) *result = acquired;
    if (acquired == VK_SUCCESS || acquired == VK_SUBOPTIMAL_KHR) return index;
    return std::nullopt;
}

Swapchain::Plan Swapchain::plan(const Device::SwapchainSupportDetails& support, const Device::QueueFamilies& families,
                                uint32_t width, uint32_t height) {
    Plan result;
    result.format = chooseSwapSurfaceFormat(support.formats);
    result.presentMode = chooseSwapPresentMode(support.presentModes);
    result.extent = chooseSwapExtent(support.capabilities, width, height);
    result.imageCount = chooseImageCount(support.capabilities);
    // With graphics family 0 and present family 1 the images are shared concurrently between {0,
    // 1}. With one family for both, the plan keeps its exclusive default and no list.
    if (families.graphicsFamily != families.presentFamily) {
        result.sharingMode = VK_SHARING_MODE_CONCURRENT;
        result.queueFamilies = {families.graphicsFamily.value_or(0), families.presentFamily.value_or(0)};
    }
    result.transform = support.capabilities.currentTransform;
    return result;
}

VkSurfaceFormatKHR Swapchain::chooseSwapSurfaceFormat(const std::vector<VkSurfaceFormatKHR>& formats) {
    for (const VkSurfaceFormatKHR& format : formats) {
        if (format.format == VK_FORMAT_B8G8R8A8_SRGB && format.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR)
            return format;
    }
    return formats.front();
}

VkPresentModeKHR Swapchain::chooseSwapPresentMode(const std::vector<VkPresentModeKHR>& modes) {
    bool mailbox = std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_MAILBOX_KHR) != modes.end();
    // FIFO needs no search, as Vulkan requires every surface that can present to support it.
    return mailbox ? VK_PRESENT_MODE_MAILBOX_KHR : VK_PRESENT_MODE_FIFO_KHR;
}

VkExtent2D Swapchain::chooseSwapExtent(const VkSurfaceCapabilitiesKHR& capabilities, uint32_t width,
                                       uint32_t height) {
    // A width of 0xFFFFFFFF is Vulkan's mark for a surface that takes its size from the swapchain.
    // Only then does the requested size count: a width of 5000 with a maximum of 4096 gives 4096.
    if (capabilities.currentExtent.width != 0xFFFFFFFFu) return capabilities.currentExtent;
    return {std::clamp(width, capabilities.minImageExtent.width, capabilities.maxImageExtent.width),
            std::clamp(height, capabilities.minImageExtent.height, capabilities.maxImageExtent.height)};
}

uint32_t Swapchain::chooseImageCount(const VkSurfaceCapabilitiesKHR& capabilities) {
    // A minimum of 2 gives 3 when the maximum is 0 or at least 3, but 2 when the maximum is also
    // 2.
    uint32_t count = capabilities.minImageCount + 1;
    if (capabilities.maxImageCount != 0 && capabilities.maxImageCount < count) count = capabilities.maxImageCount;
    return count;
}

} // namespace Vk
