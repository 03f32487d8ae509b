#pragma once
// A view of an image: of a raw image (swapchain images), or of an Image, which it keeps alive.
#include <vulkan/vulkan.h>

#include <memory>

namespace Vk {

class Device;
class Image;

class ImageView {
public:
    // 2D, identity swizzle, colour aspect, mip level 0, every array layer.
    ImageView(std::shared_ptr<Device> device, VkImage image, VkFormat format);
    // The image's format, mip level 0, every array layer.
    ImageView(std::shared_ptr<Device> device, std::shared_ptr<Image> image, VkImageViewType viewType,
              VkImageAspectFlags aspectMask);
    ~ImageView();
    ImageView(const ImageView&) = delete;
    ImageView& operator=(const ImageView&) = delete;

    VkImageView inner() const { return view; }

private:
    void create(VkImage raw, VkImageViewType viewType, VkFormat format, VkImageAspectFlags aspectMask);

    std::shared_ptr<Device> device;
    std::shared_ptr<Image> image;
    VkImageView view = VK_NULL_HANDLE;
};

} // namespace Vk
