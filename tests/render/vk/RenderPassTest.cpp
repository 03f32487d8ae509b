/*
 * Checks, without a Vulkan device, the attachment descriptions and subpass dependencies that the
 * render pass builder derives from the attachments added to it. The dependencies are read by
 * position: the first leads into the pass and the second out of it. A builder with one colour
 * attachment gives the base case, and a second builder with depth added shows how the first
 * dependency widens.
 */
#include <gtest/gtest.h>

#include "render/vk/RenderPass.h"

namespace {

TEST(RenderPassBuilderTest, AttachmentsAndDependencies) {
    Vk::RenderPass::Builder colour;
    colour.addColorAttachment(VK_FORMAT_B8G8R8A8_SRGB, VK_ATTACHMENT_LOAD_OP_LOAD, VK_ATTACHMENT_STORE_OP_STORE,
                              VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    ASSERT_EQ(colour.getAttachments().size(), 1u);
    const VkAttachmentDescription& a = colour.getAttachments()[0];
    EXPECT_EQ(a.samples, VK_SAMPLE_COUNT_1_BIT);
    EXPECT_EQ(a.loadOp, VK_ATTACHMENT_LOAD_OP_LOAD);
    // The caller passes load and store operations for the colour only. The stencil ones are set to
    // don't care, as a colour format has no stencil part.
    EXPECT_EQ(a.stencilLoadOp, VK_ATTACHMENT_LOAD_OP_DONT_CARE);
    EXPECT_EQ(a.stencilStoreOp, VK_ATTACHMENT_STORE_OP_DONT_CARE);
    EXPECT_EQ(a.finalLayout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);

    std::vector<VkSubpassDependency> in = colour.getDependencies();
    ASSERT_EQ(in.size(), 2u);
    // Into the pass: after the colour output of what came before (the acquire wait).
    EXPECT_EQ(in[0].srcSubpass, VK_SUBPASS_EXTERNAL);
    EXPECT_EQ(in[0].dstSubpass, 0u);
    EXPECT_EQ(in[0].srcStageMask, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    // Using the same stage on both sides chains with a semaphore wait at colour output, so the
    // pass's initial layout change cannot start before the image has been acquired.
    EXPECT_EQ(in[0].dstStageMask, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    EXPECT_EQ(in[0].srcAccessMask, 0u);
    EXPECT_EQ(in[0].dstAccessMask, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
    EXPECT_EQ(in[0].dependencyFlags, 0u);
    // Out of it: the pass's writes and final layout before a transfer reads the
    // image (without it the screenshot copy races the GUI pass).
    EXPECT_EQ(in[1].srcSubpass, 0u);
    EXPECT_EQ(in[1].dstSubpass, VK_SUBPASS_EXTERNAL);
    EXPECT_EQ(in[1].dstStageMask, VK_PIPELINE_STAGE_TRANSFER_BIT);
    EXPECT_EQ(in[1].dstAccessMask, VK_ACCESS_TRANSFER_READ_BIT);

    // A depth attachment extends the dependency into the pass to the depth tests.
    Vk::RenderPass::Builder depth;
    depth.addColorAttachment(VK_FORMAT_R8G8B8A8_UNORM, VK_ATTACHMENT_LOAD_OP_CLEAR, VK_ATTACHMENT_STORE_OP_STORE,
                             VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL)
        .addDepthAttachment(VK_FORMAT_D32_SFLOAT, VK_ATTACHMENT_LOAD_OP_CLEAR, VK_ATTACHMENT_STORE_OP_DONT_CARE,
                            VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
    std::vector<VkSubpassDependency> withDepth = depth.getDependencies();
    // Depth is read and written in both the early and late fragment tests, so both stages are
    // needed beside colour output.
    const VkPipelineStageFlags stages = VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                                        VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT |
                                        VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    EXPECT_EQ(withDepth[0].srcStageMask, stages);
    EXPECT_EQ(withDepth[0].dstStageMask, stages);
    // An earlier pass's depth writes have to be made available before this pass clears the depth
    // image, otherwise the two writes would race.
    EXPECT_EQ(withDepth[0].srcAccessMask, VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);
    EXPECT_EQ(withDepth[0].dstAccessMask,
              VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);
    EXPECT_EQ(depth.getAttachments().size(), 2u);
}

} // namespace
