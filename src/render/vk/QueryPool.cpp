#include "render/vk/QueryPool.h"

#include "core/Log.h"
#include "render/vk/Device.h"

namespace Vk {

QueryPool::QueryPool(std::shared_ptr<Device> device, uint32_t queryCount) : device(std::move(device)) {
    VkQueryPoolCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO;
    info.queryType = VK_QUERY_TYPE_TIMESTAMP;
    info.queryCount = queryCount;
    if (vkCreateQueryPool(this->device->inner(), &info, nullptr, &pool) != VK_SUCCESS)
        crash("Failed to create query pool!");
}

QueryPool::~QueryPool() { vkDestroyQueryPool(device->inner(), pool, nullptr); }

std::optional<double> QueryPool::getDeltaTimeMS(uint32_t a, uint32_t b) {
    // Each result is the timestamp followed by its availability (non-zero once written).
    uint64_t first[2] = {0, 0}, second[2] = {0, 0};
    const VkQueryResultFlags flags = VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WITH_AVAILABILITY_BIT;
    vkGetQueryPoolResults(device->inner(), pool, a, 1, sizeof first, first, sizeof first, flags);
    vkGetQueryPoolResults(device->inner(), pool, b, 1, sizeof second, second, sizeof second, flags);
    if (first[1] == 0 || second[1] == 0) return std::nullopt;
    double ticks = static_cast<double>(second[0]) - static_cast<double>(first[0]);
    return ticks * device->getProperties().limits.timestampPeriod * 1e-6;
}

} // namespace Vk
