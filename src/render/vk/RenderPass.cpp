#include "render/vk/RenderPass.h"

#include "core/Log.h"
#include "render/vk/Device.h"

namespace Vk {

namespace {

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
    dependency.srcAccessMask = 0;
    dependency.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
}

RenderPass::Builder& RenderPass::Builder::addColorAttachment(VkFormat format, VkAttachmentLoadOp load,
                                                             VkAttachmentStoreOp store, VkImageLayout initialLayout,
                                                             VkImageLayout finalLayout) {
    colorReferences.push_back({static_cast<uint32_t>(attachments.size()), VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
    attachments.push_back(describeAttachment(format, load, store, initialLayout, finalLayout));
    return *this;
}

RenderPass::Builder& RenderPass::Builder::addDepthAttachment(VkFormat format, VkAttachmentLoadOp load,
                                                             VkAttachmentStoreOp store, VkImageLayout initialLayout,
                                                             VkImageLayout finalLayout, VkAttachmentLoadOp stencilLoad) {
    depthReference = VkAttachmentReference{static_cast<uint32_t>(attachments.size()),
                                           VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    attachments.push_back(describeAttachment(format, load, store, initialLayout, finalLayout));
    attachments.back().stencilLoadOp = stencilLoad;
    VkPipelineStageFlags stages = VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                                  VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT |
                                  VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependency.srcStageMask = stages;
    dependency.dstStageMask = stages;
    dependency.srcAccessMask = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    dependency.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    return *this;
}

RenderPass::Builder& RenderPass::Builder::addInputSubpass(std::vector<uint32_t> colorAttachments) {
    twoSubpasses = true;
    inputReferences.clear();
    for (uint32_t attachment : colorAttachments)
        inputReferences.push_back({attachment, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL});
    return *this;
}

std::vector<VkSubpassDependency> RenderPass::Builder::getDependencies() const {
    // After the pass: its colour writes and final layout change come before
    // transfers that read the image (the screenshot copy of the frame's
    // image). Every pass carries it, so passes sharing a framebuffer stay
    // compatible.
    VkSubpassDependency out{};
    out.srcSubpass = twoSubpasses ? 1 : 0;
    out.dstSubpass = VK_SUBPASS_EXTERNAL;
    out.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    out.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    out.dstStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT;
    out.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
    if (!twoSubpasses) return {dependency, out};
    // The second subpass reads the first's colour at its own pixel and goes on with its depth and stencil.
    const VkPipelineStageFlags tests =
        VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    VkSubpassDependency between{};
    between.srcSubpass = 0;
    between.dstSubpass = 1;
    between.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | tests;
    between.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    between.dstStageMask = VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | tests;
    between.dstAccessMask = VK_ACCESS_INPUT_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT |
                            VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    between.dependencyFlags = VK_DEPENDENCY_BY_REGION_BIT;
    // After the pass: the second subpass's reads and depth writes, and the first's colour writes, come
    // before what later passes do with the attachments, which includes the layout changes at its end
    // (the input attachments go back to their final layouts).
    // (The store of an input attachment counts as a colour write of the subpass that last uses it.)
    out.srcStageMask = VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | tests;
    out.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    out.dstStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | tests;
    out.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_READ_BIT |
                        VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT |
                        VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    VkSubpassDependency firstOut = out;
    firstOut.srcSubpass = 0;
    firstOut.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    firstOut.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    return {dependency, between, out, firstOut};
}

std::shared_ptr<RenderPass> RenderPass::Builder::build(std::shared_ptr<Device> device) const {
    VkSubpassDescription subpasses[2]{};
    VkSubpassDescription& subpass = subpasses[0];
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = static_cast<uint32_t>(colorReferences.size());
    subpass.pColorAttachments = colorReferences.data();
    if (depthReference) subpass.pDepthStencilAttachment = &*depthReference;
    VkSubpassDescription& second = subpasses[1];
    second.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    second.inputAttachmentCount = static_cast<uint32_t>(inputReferences.size());
    second.pInputAttachments = inputReferences.data();
    if (depthReference) second.pDepthStencilAttachment = &*depthReference;
    std::vector<VkSubpassDependency> dependencies = getDependencies();

    VkRenderPassCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    info.attachmentCount = static_cast<uint32_t>(attachments.size());
    info.pAttachments = attachments.data();
    info.subpassCount = twoSubpasses ? 2 : 1;
    info.pSubpasses = subpasses;
    info.dependencyCount = static_cast<uint32_t>(dependencies.size());
    info.pDependencies = dependencies.data();
    VkRenderPass pass = VK_NULL_HANDLE;
    if (vkCreateRenderPass(device->inner(), &info, nullptr, &pass) != VK_SUCCESS) crash("Failed to create a render pass!");
    return std::make_shared<RenderPass>(std::move(device), pass);
}

RenderPass::RenderPass(std::shared_ptr<Device> device, VkRenderPass pass) : device(std::move(device)), pass(pass) {}

RenderPass::~RenderPass() { vkDestroyRenderPass(device->inner(), pass, nullptr); }

} // namespace Vk
