#pragma once
// A pool of timestamp queries.
#include <vulkan/vulkan.h>

#include <memory>
#include <optional>

namespace Vk {

class Device;

class QueryPool {
public:
    // A failure ends the process.
    QueryPool(std::shared_ptr<Device> device, uint32_t queryCount);
    ~QueryPool();
    QueryPool(const QueryPool&) = delete;
    QueryPool& operator=(const QueryPool&) = delete;

    VkQueryPool inner() const { return pool; }
    // Milliseconds from timestamp a to timestamp b; none while either is not
    // yet written. Never waits: on the software driver a waiting read waits
    // for everything submitted, frames after the one that wrote them too.
    std::optional<double> getDeltaTimeMS(uint32_t a, uint32_t b);

private:
    std::shared_ptr<Device> device;
    VkQueryPool pool = VK_NULL_HANDLE;
};

} // namespace Vk
