#pragma once
// A pool of timestamp queries with a host-visible copy of their results.
#include <vulkan/vulkan.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace Vk {

class Buffer;
class CommandBuffer;
class Device;

class QueryPool {
public:
    // A failure ends the process.
    QueryPool(std::shared_ptr<Device> device, uint32_t queryCount);
    ~QueryPool();
    QueryPool(const QueryPool&) = delete;
    QueryPool& operator=(const QueryPool&) = delete;

    VkQueryPool inner() const { return pool; }
    // Records, after the timestamps, the copy of every result into the pool's
    // buffer, for the host to read once the submission's fence has signalled.
    // Outside a render pass.
    void recordReadback(CommandBuffer& commands);
    // Milliseconds from timestamp a to timestamp b as the last finished
    // readback copied them; none before the first. Reads host memory only:
    // asking the driver (lavapipe) waits for everything submitted, frames
    // after the one that wrote them too.
    std::optional<double> getDeltaTimeMS(uint32_t a, uint32_t b) const;

private:
    std::shared_ptr<Device> device;
    VkQueryPool pool = VK_NULL_HANDLE;
    uint32_t queryCount;
    // Per query: the timestamp, then its availability (non-zero once copied).
    std::unique_ptr<Buffer> results;
};

} // namespace Vk
