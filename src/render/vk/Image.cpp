/*
 * Creates an image, obtains memory that suits it from the device's allocator and binds the two.
 * Destruction undoes this in reverse.
 */
#include "render/vk/Image.h"

#include "core/Log.h"
#include "render/vk/Device.h"

namespace Vk {

Image::Image(std::shared_ptr<Device> device, VkImageType type, uint32_t width, uint32_t height, VkFormat format,
             VkImageUsageFlags usage, VkMemoryPropertyFlags memoryFlags, uint32_t arrayLayers,
             VkImageCreateFlags flags, VkImageTiling tiling, VkSharingMode sharingMode)
    : device(std::move(device)), format(format), width(width), height(height), arrayLayers(arrayLayers) {
    VkImageCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    info.flags = flags;
    info.imageType = type;
    info.format = format;
    info.extent = {width, height, 1};
    info.mipLevels = 1;
    info.arrayLayers = arrayLayers;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = tiling;
    info.usage = usage;
    info.sharingMode = sharingMode;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkDevice raw = this->device->inner();
    if (vkCreateImage(raw, &info, nullptr, &image) != VK_SUCCESS) crash("Failed to create image!");
    VkMemoryRequirements requirements;
    // Size, alignment and permitted memory types depend on the created image, so they can be
    // queried only now, before allocating.
    vkGetImageMemoryRequirements(raw, image, &requirements);
    MemoryAllocator::Tiling placement =
        tiling == VK_IMAGE_TILING_LINEAR ? MemoryAllocator::Tiling::Linear : MemoryAllocator::Tiling::Optimal;
    std::optional<MemoryAllocator::Allocation> memory =
        this->device->getAllocator().allocate(requirements, memoryFlags, placement);
    // The allocation may begin inside a larger memory object, so its offset goes into the binding.
    // The check for an empty result comes first because the binding dereferences it.
    if (!memory || vkBindImageMemory(raw, image, memory->memory, memory->offset) != VK_SUCCESS)
        crash("Failed to create image!");
    allocation = *memory;
}

Image::~Image() {
    // The image goes before its memory, so the allocator cannot hand the range out again while an
    // image is still bound to it.
    vkDestroyImage(device->inner(), image, nullptr);
    device->getAllocator().free(allocation);
}

} // namespace Vk
