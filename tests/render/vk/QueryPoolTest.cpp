// Timestamp queries on lavapipe.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>

#include "render/vk/CommandBuffer.h"
#include "render/vk/Device.h"
#include "render/vk/Fence.h"
#include "render/vk/QueryPool.h"
#include "support/client/GraphicsFixture.h"

namespace {

class QueryPoolTest : public testutil::DeviceTest {};

// Reading a pair of timestamps never waits: those read back give their interval
// while later work still runs, those not yet read back give none.
TEST_F(QueryPoolTest, ReadingTimestampsNeverWaitsForTheQueue) {
    Vk::QueryPool done(device, 2), later(device, 2);
    Vk::Fence written(device);
    Vk::CommandBuffer first(device, pool), second(device, pool);
    first.begin();
    first.resetQueryPool(done, 0, 2);
    first.resetQueryPool(later, 0, 2);
    first.writeTimestamp(done, 0);
    first.writeTimestamp(done, 1);
    done.recordReadback(first);
    first.end();
    first.submit(&written);
    ASSERT_TRUE(written.wait());

    // Work behind an event only the test sets, then the other pool's timestamps.
    VkEventCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_EVENT_CREATE_INFO;
    VkEvent event = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateEvent(device->inner(), &info, nullptr, &event), VK_SUCCESS);
    second.begin();
    vkCmdWaitEvents(second.inner(), 1, &event, VK_PIPELINE_STAGE_HOST_BIT, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0,
                    nullptr, 0, nullptr, 0, nullptr);
    second.writeTimestamp(later, 0);
    second.writeTimestamp(later, 1);
    later.recordReadback(second);
    second.end();
    second.submit();

    auto reads = std::async(std::launch::async, [&] {
        return std::make_pair(done.getDeltaTimeMS(0, 1), later.getDeltaTimeMS(0, 1));
    });
    const bool returned = reads.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "the read waited for work submitted after the timestamps";
    ASSERT_EQ(vkSetEvent(device->inner(), event), VK_SUCCESS);
    auto [interval, pending] = reads.get();
    ASSERT_TRUE(interval.has_value());
    EXPECT_GE(*interval, 0.0);
    if (returned) {
        EXPECT_FALSE(pending.has_value());
    }

    device->waitIdle();
    std::optional<double> finished = later.getDeltaTimeMS(0, 1);
    ASSERT_TRUE(finished.has_value());
    EXPECT_GE(*finished, 0.0);
    vkDestroyEvent(device->inner(), event, nullptr);
}

} // namespace
