#pragma once
// An image with its memory: depth 1, one mip level, one sample, created in layout UNDEFINED.
#include <vulkan/vulkan.h>

#include <array>
#include <memory>

#include "render/vk/MemoryAllocator.h"

namespace Vk {

class Device;

class Image {
public:
    // A failure ends the process.
    Image(std::shared_ptr<Device> device, VkImageType type, uint32_t width, uint32_t height, VkFormat format,
          VkImageUsageFlags usage, VkMemoryPropertyFlags memoryFlags, uint32_t arrayLayers = 1,
          VkImageCreateFlags flags = 0, VkImageTiling tiling = VK_IMAGE_TILING_OPTIMAL,
          VkSharingMode sharingMode = VK_SHARING_MODE_EXCLUSIVE);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    VkImage inner() const { return image; }
    std::array<uint32_t, 2> getDims() const { return {width, height}; }
    VkFormat getFormat() const { return format; }
    uint32_t getArrayLayers() const { return arrayLayers; }

private:
    std::shared_ptr<Device> device;
    VkImage image = VK_NULL_HANDLE;
    MemoryAllocator::Allocation allocation;
    VkFormat format;
    uint32_t width, height, arrayLayers;
};

} // namespace Vk
