/*
 * Times GPU work from timestamp queries without asking the driver for results. recordReadback has
 * the GPU copy the whole pool into a host-visible buffer, and getDeltaTimeMS later reads two slots
 * of that buffer. Both rely on the slot layout that resultStride fixes.
 */
#include "render/vk/QueryPool.h"

#include <cstring>

#include "core/Log.h"
#include "render/vk/Buffer.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/Device.h"

namespace Vk {

namespace {
// A slot is two 64-bit words, so 16 bytes: query 3 starts at byte 48.
constexpr VkDeviceSize resultStride = 2 * sizeof(uint64_t);
}

QueryPool::QueryPool(std::shared_ptr<Device> device, uint32_t queryCount)
    : device(std::move(device)), queryCount(queryCount) {
    VkQueryPoolCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO;
    info.queryType = VK_QUERY_TYPE_TIMESTAMP;
    info.queryCount = queryCount;
    if (vkCreateQueryPool(this->device->inner(), &info, nullptr, &pool) != VK_SUCCESS)
        crash("Failed to create query pool!");
    results = std::make_unique<Buffer>(this->device, resultStride * queryCount, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                       Buffer::hostMemory);
    // The zeroed availability words make getDeltaTimeMS return nothing until a readback has
    // landed.
    std::memset(results->hostdata(), 0, resultStride * queryCount);
}

QueryPool::~QueryPool() { vkDestroyQueryPool(device->inner(), pool, nullptr); }

void QueryPool::recordReadback(CommandBuffer& commands) {
    // The GPU waits for the timestamps; the host reads the copy after the fence.
    vkCmdCopyQueryPoolResults(commands.inner(), pool, 0, queryCount, results->inner(), 0, resultStride,
                              VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT |
                                  VK_QUERY_RESULT_WITH_AVAILABILITY_BIT);
    // Waiting on a fence does not by itself make the copied bytes visible to the host; this
    // barrier does.
    commands.barrier(*results, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                     VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
}

std::optional<double> QueryPool::getDeltaTimeMS(uint32_t a, uint32_t b) const {
    if (a >= queryCount || b >= queryCount) return std::nullopt;
    uint64_t first[2], second[2];
    const auto* bytes = static_cast<const uint8_t*>(results->hostdata());
    std::memcpy(first, bytes + resultStride * a, sizeof first);
    std::memcpy(second, bytes + resultStride * b, sizeof second);
    if (first[1] == 0 || second[1] == 0) return std::nullopt;
    // Converted before subtracting, so a timestamp b earlier than a gives a negative time instead
    // of a wrapped unsigned one.
    double ticks = static_cast<double>(second[0]) - static_cast<double>(first[0]);
    // timestampPeriod is in nanoseconds per tick: 2,000,000 ticks at a period of 1 give 2 ms.
    return ticks * device->getProperties().limits.timestampPeriod * 1e-6;
}

} // namespace Vk
