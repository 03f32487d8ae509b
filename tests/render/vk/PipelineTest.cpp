// Pipeline builders, the built-in shader programs and the shared samplers.
#include <gtest/gtest.h>

#include <cstring>

#include "render/vk/Buffer.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/DescriptorPool.h"
#include "render/vk/DescriptorSet.h"
#include "render/vk/DescriptorSetLayout.h"
#include "render/vk/Device.h"
#include "render/vk/Pipeline.h"
#include "render/vk/Sampler.h"
#include "render/vk/ShaderModule.h"
#include "support/client/GraphicsFixture.h"

namespace {

TEST(PipelineBuilderTest, DepthStateFollowsTheTwoFlags) {
    struct Case {
        bool test, write;
        bool hasState;
        VkBool32 testEnabled, writeEnabled;
        VkCompareOp compare;
    };
    // Vulkan writes no depth while the depth test is disabled. Asking for writes alone therefore
    // has to turn the test on as well, with a comparison that always passes.
    const Case cases[] = {
        {false, false, false, VK_FALSE, VK_FALSE, VK_COMPARE_OP_ALWAYS},
        {true, false, true, VK_TRUE, VK_FALSE, VK_COMPARE_OP_LESS},
        {false, true, true, VK_TRUE, VK_TRUE, VK_COMPARE_OP_ALWAYS}, // writing alone lets every fragment through
        {true, true, true, VK_TRUE, VK_TRUE, VK_COMPARE_OP_LESS},
    };
    for (const Case& c : cases) {
        Vk::Pipeline::GraphicsBuilder builder;
        if (c.test) builder.enableDepthTest();
        if (c.write) builder.enableDepthWrite();
        EXPECT_EQ(builder.hasDepthStencilState(), c.hasState);
        // With neither flag set there is no depth state to look at, so the remaining columns of
        // that row are placeholders.
        if (!c.hasState) continue;
        VkPipelineDepthStencilStateCreateInfo depth = builder.depthStencilState();
        EXPECT_EQ(depth.depthTestEnable, c.testEnabled);
        EXPECT_EQ(depth.depthWriteEnable, c.writeEnabled);
        EXPECT_EQ(depth.depthCompareOp, c.compare);
        EXPECT_EQ(depth.stencilTestEnable, VK_FALSE);
        EXPECT_EQ(depth.depthBoundsTestEnable, VK_FALSE);
    }
}

TEST(PipelineBuilderTest, BlendAttachmentsInOrderOfTheCalls) {
    Vk::Pipeline::GraphicsBuilder builder;
    // Each call returns the builder and appends one state. The position in the list is the colour
    // attachment it applies to, so the order of the calls matters.
    builder.addNonBlendedAttachment().addAlphaBlendedAttachment().addAdditiveBlendedAttachment().addInvertBlendedAttachment();
    const auto& states = builder.getBlendAttachments();
    ASSERT_EQ(states.size(), 4u);
    struct Expected {
        VkBool32 enabled;
        VkBlendFactor srcColor, dstColor, srcAlpha, dstAlpha;
    };
    // The result is source times source factor plus destination times destination factor. Alpha
    // blending a source of 1.0 with alpha 0.25 over 0.2 gives 0.25 + 0.15 = 0.4. The inverting row
    // drops the source term and scales the destination: a source of 0.25 over 0.8 leaves 0.8 *
    // 0.75 = 0.6.
    const Expected expected[] = {
        {VK_FALSE, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ZERO},
        {VK_TRUE, VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_ONE,
         VK_BLEND_FACTOR_ZERO},
        {VK_TRUE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE},
        {VK_TRUE, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR, VK_BLEND_FACTOR_ZERO,
         VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA},
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(states[i].blendEnable, expected[i].enabled) << i;
        // The write mask applies even when blending is off. An attachment left at zero would
        // receive no colour at all, so this is checked before the disabled one is skipped.
        EXPECT_EQ(states[i].colorWriteMask, 0xFu) << i;
        if (!expected[i].enabled) continue;
        EXPECT_EQ(states[i].srcColorBlendFactor, expected[i].srcColor) << i;
        EXPECT_EQ(states[i].dstColorBlendFactor, expected[i].dstColor) << i;
        EXPECT_EQ(states[i].srcAlphaBlendFactor, expected[i].srcAlpha) << i;
        EXPECT_EQ(states[i].dstAlphaBlendFactor, expected[i].dstAlpha) << i;
        EXPECT_EQ(states[i].colorBlendOp, VK_BLEND_OP_ADD) << i;
        EXPECT_EQ(states[i].alphaBlendOp, VK_BLEND_OP_ADD) << i;
    }
}

TEST(SamplerBuilderTest, SharedSamplerSettings) {
    struct Case {
        Vk::Sampler::Builder builder;
        VkFilter filter;
        VkSamplerAddressMode address;
    };
    Case cases[] = {
        {Vk::Sampler::Builder(), VK_FILTER_NEAREST, VK_SAMPLER_ADDRESS_MODE_REPEAT},
        {Vk::Sampler::Builder().bilinear(), VK_FILTER_LINEAR, VK_SAMPLER_ADDRESS_MODE_REPEAT},
        {Vk::Sampler::Builder().cubemap(), VK_FILTER_LINEAR, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE},
    };
    for (const Case& c : cases) {
        const VkSamplerCreateInfo& info = c.builder.getInfo();
        EXPECT_EQ(info.magFilter, c.filter);
        EXPECT_EQ(info.minFilter, c.filter);
        EXPECT_EQ(info.addressModeU, c.address);
        EXPECT_EQ(info.addressModeV, c.address);
        EXPECT_EQ(info.addressModeW, c.address);
        EXPECT_EQ(info.mipmapMode, VK_SAMPLER_MIPMAP_MODE_LINEAR);
        EXPECT_EQ(info.anisotropyEnable, VK_FALSE);
        EXPECT_EQ(info.compareEnable, VK_FALSE);
        // A maximum level of 0 keeps sampling at the base level, so the linear mipmap mode has no
        // visible effect.
        EXPECT_EQ(info.maxLod, 0.0f);
        EXPECT_EQ(info.borderColor, VK_BORDER_COLOR_INT_OPAQUE_BLACK);
        EXPECT_EQ(info.unnormalizedCoordinates, VK_FALSE);
    }
}

class PipelineTest : public testutil::DeviceTest {};

// The voxel-tree update program: invocation k of a dispatch writes record
// first + k into the bound window of the node buffer when it is below the
// record count and its node lies in the window (starting at node base).
TEST_F(PipelineTest, SvoUpdateProgramWritesTheQueuedNodes) {
    // Has to come before the pipeline is built, which dereferences the update program's shared
    // module.
    Vk::ShaderModule::createAll(device);
    Vk::Sampler::createAll(device); // every shared sampler can be made on the device
    auto arrayLayout = Vk::DescriptorSetLayout::Builder()
                           .addBinding(0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1,
                                       VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT |
                                           VK_SHADER_STAGE_COMPUTE_BIT)
                           .build(device);
    // The same layout twice: sets 0 and 1.
    auto pipeline = Vk::Pipeline::ComputeBuilder()
                        .addDescriptorSetLayout(arrayLayout)
                        .addDescriptorSetLayout(arrayLayout)
                        .addPushConstantRange(0, 12, VK_SHADER_STAGE_COMPUTE_BIT)
                        .build(device, *Vk::ShaderModule::comp_svoUpdate);

    // 100 records need two groups of 64, the second only partly used, and 256 nodes split evenly
    // into two windows of 128.
    const uint32_t nodeCount = 256, updateCount = 100, windowNodes = 128;
    const VkMemoryPropertyFlags host = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    // A node is eight 32-bit words, 32 bytes. An update record is nine words, 36 bytes: the node
    // index followed by the node's new words.
    Vk::Buffer nodes(device, nodeCount * 32, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, host);
    // One record more than counted: it must stay unapplied.
    Vk::Buffer updates(device, (updateCount + 1) * 36, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, host);
    auto* node = static_cast<uint32_t*>(nodes.hostdata());
    // Marks a node as untouched. The records carry values up to 100 * 8 + 7 = 807, so none of them
    // can write this one by chance.
    for (uint32_t i = 0; i < nodeCount * 8; ++i) node[i] = 0x80000000u;
    auto* record = static_cast<uint32_t*>(updates.hostdata());
    for (uint32_t k = 0; k <= updateCount; ++k) {
        uint32_t* r = record + k * 9;
        // 37 and 256 have no common factor, so the indices do not repeat for k below 256. Record 7
        // goes to 259 % 256 = 3. The uncounted record 100 aims at node 116, which no other record
        // touches, so applying it by mistake would be noticed.
        r[0] = (k * 37) % nodeCount; // distinct node indices, scattered
        for (uint32_t c = 0; c < 8; ++c) r[1 + c] = k * 8 + c;
    }

    auto descriptorPool =
        Vk::DescriptorPool::Builder().addDescriptorType(VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 3).build(device, 3);
    // The node buffer bound as two windows of half its nodes each.
    Vk::DescriptorSet lowSet(device, descriptorPool, arrayLayout), highSet(device, descriptorPool, arrayLayout),
        updateSet(device, descriptorPool, arrayLayout);
    lowSet.setStorageBuffer(0, nodes, 0, windowNodes * 32);
    highSet.setStorageBuffer(0, nodes, windowNodes * 32, (nodeCount - windowNodes) * 32);
    updateSet.setStorageBuffer(0, updates, 0, VK_WHOLE_SIZE);
    run([&](Vk::CommandBuffer& commands) {
        commands.bindPipeline(VK_PIPELINE_BIND_POINT_COMPUTE, *pipeline);
        // Set 1 is bound once and stays valid while set 0 changes in the loop, because both are
        // bound through the same pipeline's layout.
        commands.bindDescriptorSet(VK_PIPELINE_BIND_POINT_COMPUTE, *pipeline, 1, updateSet);
        for (uint32_t w = 0; w < 2; ++w) {
            commands.bindDescriptorSet(VK_PIPELINE_BIND_POINT_COMPUTE, *pipeline, 0, w == 0 ? lowSet : highSet);
            // Two dispatches of one group each, as with a work-group count limit of one group.
            for (uint32_t first = 0; first < updateCount; first += 64) {
                // Both windows go through all the records, and each takes just its own nodes.
                // Record 4 has node 148: the window at base 0 skips it, and the one at base 128
                // writes it at position 20. The dispatch starting at 64 reaches past record 99,
                // where the count stops it.
                uint32_t range[3] = {first, updateCount, w * windowNodes};
                commands.pushConstants(*pipeline, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof range, range);
                commands.dispatch(1, 1, 1);
                // Dispatches in one command buffer may overlap, so this orders the node writes of
                // one before those of the next.
                commands.barrier(nodes, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_WRITE_BIT,
                                 VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_WRITE_BIT);
            }
        }
        // Coherent memory spares the explicit invalidate, but the shader's writes still have to be
        // made available to the host before the mapped pointer is read.
        commands.barrier(nodes, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_WRITE_BIT,
                         VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
    });

    std::vector<bool> written(nodeCount, false);
    for (uint32_t k = 0; k < updateCount; ++k) {
        uint32_t index = (k * 37) % nodeCount;
        written[index] = true;
        for (uint32_t c = 0; c < 8; ++c) EXPECT_EQ(node[index * 8 + c], k * 8 + c) << "record " << k;
    }
    // The 156 nodes without a counted record must keep the marker. Looking at the first word is
    // enough to notice a record that was applied, since that would replace it.
    for (uint32_t i = 0; i < nodeCount; ++i) {
        if (!written[i]) {
            EXPECT_EQ(node[i * 8], 0x80000000u) << "node " << i << " was not updated";
        }
    }
}

} // namespace
