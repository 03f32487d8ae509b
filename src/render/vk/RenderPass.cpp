/*
 * Collects attachment descriptions and turns them into a Vulkan render pass with a single graphics
 * subpass. The add methods append to one attachment list and keep references into it by index,
 * while the dependency into the pass starts out for colour only and is widened when depth is
 * added. build reads the builder without changing it, so one builder can make several passes. The
 * resulting RenderPass owns the handle and holds the device until the handle is destroyed.
 */
#include "render/vk/RenderPass.h"

#include "core/Log.h"
#include "render/vk/Device.h"

namespace Vk {

namespace {

// Serves colour and depth attachments alike. The load and store operations given here apply to
// colour or depth only; stencil contents are undefined both on entry and afterwards.
VkAttachmentDescription describeAttachment(VkFormat format, VkAttachmentLoadOp load, VkAttachmentStoreOp store,
                                           VkImageLayout initialLayout, VkImageLayout finalLayout) {
    VkAttachmentDescription attachment{};
    attachment.format = format;
    attachment.samples = VK_SAMPLE_COUNT_1_BIT;
    attachment.loadOp = load;
    attachment.storeOp = store;
    attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachment.initialLayout = initialLayout;
    attachment.finalLayout = finalLayout;
    return attachment;
}

} // namespace

RenderPass::Builder::Builder() {
    dependency.srcSubpass = VK_SUBPASS_EXTERNAL;
    dependency.dstSubpass = 0;
    dependency.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependency.dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    // With no source access this only orders work: the pass's colour writes, and the change from
    // the initial layout before them, wait for earlier colour output, but no earlier writes are
    // made available.
    dependency.srcAccessMask = 0;
    dependency.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
}

RenderPass::Builder& RenderPass::Builder::addColorAttachment(VkFormat format, VkAttachmentLoadOp load,
                                                             VkAttachmentStoreOp store, VkImageLayout initialLayout,
                                                             VkImageLayout finalLayout) {
    // The size before the push is the new attachment's own index. Adding colour, depth, colour
    // gives colour references 0 and 2 and depth reference 1. The framebuffer's views must follow
    // the order of all the calls, while fragment output locations follow the order of the colour
    // calls alone.
    colorReferences.push_back({static_cast<uint32_t>(attachments.size()), VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
    attachments.push_back(describeAttachment(format, load, store, initialLayout, finalLayout));
    return *this;
}

RenderPass::Builder& RenderPass::Builder::addDepthAttachment(VkFormat format, VkAttachmentLoadOp load,
                                                             VkAttachmentStoreOp store, VkImageLayout initialLayout,
                                                             VkImageLayout finalLayout) {
    // There is one depth reference, so a second call replaces it, yet the earlier description
    // stays in the list and still takes up a framebuffer view.
    depthReference = VkAttachmentReference{static_cast<uint32_t>(attachments.size()),
                                           VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    attachments.push_back(describeAttachment(format, load, store, initialLayout, finalLayout));
    // Depth can be tested and written before or after the fragment shader, so both test stages are
    // named. Colour output is named again because these masks replace the constructor's instead of
    // adding to them.
    VkPipelineStageFlags stages = VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                                  VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT |
                                  VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependency.srcStageMask = stages;
    dependency.dstStageMask = stages;
    // Depth written before the pass is made available too, so this pass's depth clear or writes
    // cannot overlap with those of an earlier pass on the same image.
    dependency.srcAccessMask = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    dependency.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    return *this;
}

std::vector<VkSubpassDependency> RenderPass::Builder::getDependencies() const {
    // After the pass: its colour writes and final layout change come before
    // transfers that read the image (the screenshot copy of the frame's
    // image). Every pass carries it, so passes sharing a framebuffer stay
    // compatible.
    VkSubpassDependency out{};
    out.srcSubpass = 0;
    out.dstSubpass = VK_SUBPASS_EXTERNAL;
    out.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    out.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    out.dstStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT;
    out.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
    return {dependency, out};
}

std::shared_ptr<RenderPass> RenderPass::Builder::build(std::shared_ptr<Device> device) const {
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = static_cast<uint32_t>(colorReferences.size());
    subpass.pColorAttachments = colorReferences.data();
    // Without a depth attachment the pointer stays null, which tells Vulkan that the subpass uses
    // none.
    if (depthReference) subpass.pDepthStencilAttachment = &*depthReference;
    // Held in a local because info points into it until vkCreateRenderPass returns.
    std::vector<VkSubpassDependency> dependencies = getDependencies();

    VkRenderPassCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    info.attachmentCount = static_cast<uint32_t>(attachments.size());
    info.pAttachments = attachments.data();
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    info.dependencyCount = static_cast<uint32_t>(dependencies.size());
    info.pDependencies = dependencies.data();
    VkRenderPass pass = VK_NULL_HANDLE;
    if (vkCreateRenderPass(device->inner(), &info, nullptr, &pass) != VK_SUCCESS) crash("Failed to create a render pass!");
    // The device is moved only here, after its last use above.
    return std::make_shared<RenderPass>(std::move(device), pass);
}

RenderPass::RenderPass(std::shared_ptr<Device> device, VkRenderPass pass) : device(std::move(device)), pass(pass) {}

// The device member is released after this body, so the device still exists for the call.
RenderPass::~RenderPass() { vkDestroyRenderPass(device->inner(), pass, nullptr); }

} // namespace Vk
