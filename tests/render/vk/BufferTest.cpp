/*
 * Sends bytes from a host-visible buffer through a device-local one into a second host-visible
 * buffer, and compares what arrives with what was written. A second test checks that asking a
 * device-local buffer for a host address is fatal.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "render/vk/Buffer.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/Device.h"
#include "support/client/GraphicsFixture.h"

namespace {

// Adds nothing to the device fixture; it gives these tests their suite name.
class BufferTest : public testutil::DeviceTest {};

TEST_F(BufferTest, HostVisibleBufferKeepsOneMappingAndCopiesThroughTheGpu) {
    const VkMemoryPropertyFlags host = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    Vk::Buffer source(device, 4096, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, host);
    // Written by the first copy and read by the second, so it needs both transfer usages.
    Vk::Buffer middle(device, 4096, VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                      VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    Vk::Buffer target(device, 4096, VK_BUFFER_USAGE_TRANSFER_DST_BIT, host);
    EXPECT_EQ(source.getSize(), 4096u);
    void* mapped = source.hostdata();
    ASSERT_NE(mapped, nullptr);
    for (int i = 0; i < 4096; ++i) static_cast<unsigned char*>(mapped)[i] = static_cast<unsigned char>(i * 7);
    source.flush(0, VK_WHOLE_SIZE);

    run([&](Vk::CommandBuffer& commands) {
        commands.transitionBufferToTransferDst(middle);
        commands.copyBuffer(source, 0, middle, 0, 4096);
        // Both copies run in the transfer stage; without this barrier the second could read the
        // buffer before the first has written it.
        commands.barrier(middle, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                         VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT);
        // Two regions, swapped halves.
        commands.copyBuffer(middle, target, {{0, 2048, 2048}, {2048, 0, 2048}});
        // Makes the copied bytes visible to the host, which reads them through the mapping below.
        commands.barrier(target, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                         VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
    });
    EXPECT_EQ(source.hostdata(), mapped); // the same address for the buffer's whole life
    const auto* copied = static_cast<const unsigned char*>(target.hostdata());
    EXPECT_EQ(std::memcmp(copied, static_cast<unsigned char*>(mapped) + 2048, 2048), 0);
    EXPECT_EQ(std::memcmp(copied + 2048, mapped, 2048), 0);
}

TEST_F(BufferTest, DeviceLocalBufferHasNoHostAddress) {
    std::string log = testutil::crashLogOf([&] {
        Vk::Buffer buffer(device, 256, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        // The call itself must crash, as this memory has no mapping to return.
        buffer.hostdata();
    });
    EXPECT_NE(log.find("[CRASH] hostdata() called on a non-host-visible buffer!"), std::string::npos) << log;
}

} // namespace
