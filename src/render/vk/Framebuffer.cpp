/*
 * Builds a framebuffer from a render pass and a list of image views, and destroys it with the
 * object.
 */
#include "render/vk/Framebuffer.h"

#include "core/Log.h"
#include "render/vk/Device.h"
#include "render/vk/ImageView.h"
#include "render/vk/RenderPass.h"

namespace Vk {

Framebuffer::Framebuffer(std::shared_ptr<Device> device, std::shared_ptr<RenderPass> renderPass,
                         std::vector<std::shared_ptr<ImageView>> views, uint32_t width, uint32_t height)
    : device(std::move(device)), renderPass(std::move(renderPass)), views(std::move(views)) {
    std::vector<VkImageView> raw;
    // Reads the member because the parameter has been moved from. The order of the views sets the
    // attachment numbers, so it must match the render pass: views[0] becomes attachment 0.
    for (const auto& view : this->views) raw.push_back(view->inner());
    VkFramebufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
    info.renderPass = this->renderPass->inner();
    info.attachmentCount = static_cast<uint32_t>(raw.size());
    info.pAttachments = raw.data();
    info.width = width;
    info.height = height;
    info.layers = 1;
    if (vkCreateFramebuffer(this->device->inner(), &info, nullptr, &framebuffer) != VK_SUCCESS)
        crash("Failed to create framebuffer!");
}

// The handle goes first; the references to views and render pass are released after this body.
Framebuffer::~Framebuffer() { vkDestroyFramebuffer(device->inner(), framebuffer, nullptr); }

} // namespace Vk
