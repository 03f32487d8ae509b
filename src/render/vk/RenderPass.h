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
        // the dependency into the pass then covers the depth tests and depth writes. The stencil's
        // load op applies to a format with stencil; its content is never stored.
        Builder& addDepthAttachment(VkFormat format, VkAttachmentLoadOp load, VkAttachmentStoreOp store,
                                    VkImageLayout initialLayout, VkImageLayout finalLayout,
                                    VkAttachmentLoadOp stencilLoad = VK_ATTACHMENT_LOAD_OP_DONT_CARE);
        // A second subpass after the first, with the same depth attachment and no colour one: it reads
        // the given colour attachments of the first as input attachments, in layout
        // SHADER_READ_ONLY_OPTIMAL, each pixel what the first wrote there.
        Builder& addInputSubpass(std::vector<uint32_t> colorAttachments);
        // A failure ends the process.
        std::shared_ptr<RenderPass> build(std::shared_ptr<Device> device) const;

        // What build hands to Vulkan, readable for checks.
        const std::vector<VkAttachmentDescription>& getAttachments() const { return attachments; }
        std::vector<VkSubpassDependency> getDependencies() const;

    private:
        std::vector<VkAttachmentDescription> attachments;
        std::vector<VkAttachmentReference> colorReferences;
        std::optional<VkAttachmentReference> depthReference;
        std::vector<VkAttachmentReference> inputReferences; // of the second subpass; none without one
        bool twoSubpasses = false;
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
