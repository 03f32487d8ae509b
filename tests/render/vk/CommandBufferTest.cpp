// Command buffers with their fences, semaphores and descriptor sets, on lavapipe.
#include <gtest/gtest.h>

#include <chrono>

#include "render/vk/Buffer.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/DescriptorPool.h"
#include "render/vk/DescriptorSet.h"
#include "render/vk/DescriptorSetLayout.h"
#include "render/vk/Device.h"
#include "render/vk/Fence.h"
#include "render/vk/Image.h"
#include "render/vk/Semaphore.h"
#include "support/client/GraphicsFixture.h"

namespace {

// The lookup is static and needs no device. Four layout pairs have a fixed dependency; the other
// pairs listed, among them reversed ones, must give none, so a supported pair does not imply its
// way back.
TEST(CommandBufferTransitionTest, FixedTransitionsAndNothingElse) {
    using Dependency = Vk::CommandBuffer::Dependency;
    struct Case {
        VkImageLayout from, to;
        // Source stage and access, then destination stage and access; empty where the pair is not
        // supported.
        std::optional<Dependency> dependency;
    };
    const Case cases[] = {
        {VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
         Dependency{VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0, VK_PIPELINE_STAGE_TRANSFER_BIT,
                    VK_ACCESS_TRANSFER_WRITE_BIT}},
        {VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
         Dependency{VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                    VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT}},
        {VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
         Dependency{VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT,
                    VK_ACCESS_MEMORY_READ_BIT}},
        {VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
         Dependency{VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                    VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT}},
        {VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, std::nullopt},
        {VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, std::nullopt},
        {VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_UNDEFINED, std::nullopt},
        {VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Vk::CommandBuffer::fixedTransition(c.from, c.to), c.dependency) << c.from << " -> " << c.to;
}

// Adds nothing to the device fixture beyond a suite name; the device and the command pool come
// from there.
class CommandBufferTest : public testutil::DeviceTest {};

TEST_F(CommandBufferTest, FencePollsWithoutWaitingAndSignalsAfterSubmission) {
    Vk::Fence fence(device);
    auto start = std::chrono::steady_clock::now();
    // A timeout of 0 polls: nothing was submitted with this fence, so the call must return false
    // at once. The one-second bound is loose enough for a slow machine yet catches a wait that
    // blocks.
    EXPECT_FALSE(fence.wait(0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

    // A buffer that waits on a semaphore signalled by an earlier submission.
    Vk::Semaphore semaphore(device);
    Vk::CommandBuffer first(device, pool), second(device, pool);
    first.begin();
    first.end();
    // The semaphore is attached before the submit that signals it. The second buffer likewise
    // names its wait before its own submit.
    first.signal(semaphore);
    first.submit();
    second.begin();
    second.end();
    second.waitFor(semaphore, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT);
    second.submit(&fence);
    EXPECT_TRUE(fence.wait());
    // A fence stays signalled after a successful wait until it is reset, so polling it again still
    // succeeds.
    EXPECT_TRUE(fence.wait(0));
    fence.reset();
    EXPECT_FALSE(fence.wait(0));

    // A reset forgets the semaphores of the last submission.
    second.reset();
    second.begin();
    second.end();
    second.submit(&fence);
    EXPECT_TRUE(fence.wait());

    // Created already signalled, so it passes a poll without any submission.
    Vk::Fence signalled(device, VK_FENCE_CREATE_SIGNALED_BIT);
    EXPECT_TRUE(signalled.wait(0));
}

TEST_F(CommandBufferTest, DestroyedDescriptorSetGoesBackToItsPool) {
    auto layout = Vk::DescriptorSetLayout::Builder()
                      .addBinding(0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_COMPUTE_BIT)
                      .build(device);
    // Room for one set: a second one fits only once the first is freed.
    auto descriptors =
        Vk::DescriptorPool::Builder().addDescriptorType(VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1).build(device, 1);
    Vk::Buffer buffer(device, 64, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    // A set asked of Vulkan directly and freed again (a full pool refuses it where the driver counts
    // its sets: under Vulkan 1.1 an error returned, no misuse the validation layer reports).
    auto poolTakesASet = [&] {
        VkDescriptorSetLayout rawLayout = layout->inner();
        VkDescriptorSetAllocateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
        info.descriptorPool = descriptors->inner();
        info.descriptorSetCount = 1;
        info.pSetLayouts = &rawLayout;
        VkDescriptorSet raw = VK_NULL_HANDLE;
        // A refusal is reported as false, not as a test failure, so the caller can say which round
        // it was.
        if (vkAllocateDescriptorSets(device->inner(), &info, &raw) != VK_SUCCESS) return false;
        // The probe gives its own set back, leaving the single place free for the next round.
        vkFreeDescriptorSets(device->inner(), descriptors->inner(), 1, &raw);
        return true;
    };
    // A set that was not returned would keep the pool's only place, so repeated rounds show that
    // each destruction frees it.
    for (int i = 0; i < 3; ++i) {
        auto set = std::make_shared<Vk::DescriptorSet>(device, descriptors, layout);
        set->setStorageBuffer(0, buffer, 0, 64);
        // The raw handle is saved before the wrapper goes; it serves only the deliberate second
        // free below.
        VkDescriptorSet raw = set->inner();
        set.reset();
        // One round is enough for the double free, and it runs inside crashLogOf because it ends
        // the process.
        if (i == 0) {
            // The set is back in the pool: freeing it again is a validation error, which ends the process.
            std::string log =
                testutil::crashLogOf([&] { vkFreeDescriptorSets(device->inner(), descriptors->inner(), 1, &raw); });
            EXPECT_NE(log.find("VUID-vkFreeDescriptorSets-pDescriptorSets-00310"), std::string::npos) << log;
        }
        EXPECT_TRUE(poolTakesASet()) << i;
    }
    // The set keeps its pool alive after the last other reference is gone.
    auto set = std::make_shared<Vk::DescriptorSet>(device, descriptors, layout);
    // A weak pointer watches the pool without keeping it alive. This local hides the fixture's
    // command pool of the same name for the rest of the test.
    std::weak_ptr<Vk::DescriptorPool> pool = descriptors;
    descriptors.reset();
    EXPECT_FALSE(pool.expired());
    // With the caller's reference gone, the set must still be usable. Once it is destroyed too,
    // the pool has no owner left and expires.
    set->setStorageBuffer(0, buffer, 0, VK_WHOLE_SIZE);
    set.reset();
    EXPECT_TRUE(pool.expired());
}

// The pair used here is one for which the transition table above expects no dependency.
TEST_F(CommandBufferTest, UnsupportedLayoutTransitionEndsTheProcess) {
    std::string log = testutil::crashLogOf([&] {
        Vk::Image image(device, VK_IMAGE_TYPE_2D, 4, 4, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_USAGE_SAMPLED_BIT,
                        VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        Vk::CommandBuffer commands(device, pool);
        commands.begin();
        // The crash must come while the command is being recorded; the buffer is neither ended nor
        // submitted.
        commands.transitionImageLayout(image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                                       VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    });
    EXPECT_NE(log.find("[CRASH] Unsupported image layout transition!"), std::string::npos) << log;
}

} // namespace
