#pragma once
// A render pass of one graphics subpass, or of two where the second reads what the first drew.
#include <vulkan/vulkan.h>

#include <memory>
#include <optional>
#include <vector>

namespace Vk {

class Device;

class RenderPass {
public:
    class Builder {
    public:
        // No attachments. The dependency into the pass waits for the colour
        // output before it; the one out of it orders the pass's writes before
        // later transfer reads.
        Builder();
        // One sample, stencil DONT_CARE, used as a colour attachment in layout COLOR_ATTACHMENT_OPTIMAL.
        Builder& addColorAttachment(VkFormat format, VkAttachmentLoadOp load, VkAttachmentStoreOp store,
                                    VkImageLayout initialLayout, VkImageLayout finalLayout);
        // The subpass's depth attachment, in layout DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        // the dependency into the pass then covers the depth tests and depth writes. A stencil
        // is neither loaded nor stored.
        Builder& addDepthAttachment(VkFormat format, VkAttachmentLoadOp load, VkAttachmentStoreOp store,
                                    VkImageLayout initialLayout, VkImageLayout finalLayout);
        // A failure ends the process.
        std::shared_ptr<RenderPass> build(std::shared_ptr<Device> device) const;

        // What build hands to Vulkan, readable for checks.
        const std::vector<VkAttachmentDescription>& getAttachments() const { return attachments; }
        std::vector<VkSubpassDependency> getDependencies() const;

    private:
        std::vector<VkAttachmentDescription> attachments;
        std::vector<VkAttachmentReference> colorReferences;
        std::optional<VkAttachmentReference> depthReference;
        VkSubpassDependency dependency{};
    };

    RenderPass(std::shared_ptr<Device> device, VkRenderPass pass);
    ~RenderPass();
    RenderPass(const RenderPass&) = delete;
    RenderPass& operator=(const RenderPass&) = delete;

    VkRenderPass inner() const { return pass; }

private:
    std::shared_ptr<Device> device;
    VkRenderPass pass = VK_NULL_HANDLE;
};

} // namespace Vk
