/*
 * Creates image views over either a bare image handle or a shared Image, with both constructors
 * meeting in one create step.
 */
#include "render/vk/ImageView.h"

#include "core/Log.h"
#include "render/vk/Device.h"
#include "render/vk/Image.h"

namespace Vk {

// Only the handle is passed in, so this view does not keep the image alive; its owner must outlast
// the view.
ImageView::ImageView(std::shared_ptr<Device> device, VkImage image, VkFormat format) : device(std::move(device)) {
    create(image, VK_IMAGE_VIEW_TYPE_2D, format, VK_IMAGE_ASPECT_COLOR_BIT);
}

ImageView::ImageView(std::shared_ptr<Device> device, std::shared_ptr<Image> image, VkImageViewType viewType,
                     VkImageAspectFlags aspectMask)
    : device(std::move(device)), image(std::move(image)) {
    create(this->image->inner(), viewType, this->image->getFormat(), aspectMask);
}

void ImageView::create(VkImage raw, VkImageViewType viewType, VkFormat format, VkImageAspectFlags aspectMask) {
    VkImageViewCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    info.image = raw;
    info.viewType = viewType;
    info.format = format;
    info.components = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                       VK_COMPONENT_SWIZZLE_IDENTITY};
    // Covers mip level 0 and every array layer from 0 on. An image with 6 layers yields a view of
    // all 6, so the view type must allow that many.
    info.subresourceRange = {aspectMask, 0, 1, 0, VK_REMAINING_ARRAY_LAYERS};
    if (vkCreateImageView(device->inner(), &info, nullptr, &view) != VK_SUCCESS)
        crash("Failed to create an image view!");
}

ImageView::~ImageView() { vkDestroyImageView(device->inner(), view, nullptr); }

} // namespace Vk
