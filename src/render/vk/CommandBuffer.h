#pragma once
// One command buffer, with the semaphores its next submission waits on and
// signals. Keeps its pool alive; used by one thread at a time.
#include <vulkan/vulkan.h>

#include <memory>
#include <optional>
#include <vector>

namespace Vk {

class Buffer;
class CommandPool;
class DescriptorSet;
class Device;
class Fence;
class Framebuffer;
class Image;
class Pipeline;
class QueryPool;
class RenderPass;
class Semaphore;

class CommandBuffer {
public:
    // The stages and accesses on both sides of a barrier.
    struct Dependency {
        VkPipelineStageFlags srcStages;
        VkAccessFlags srcAccess;
        VkPipelineStageFlags dstStages;
        VkAccessFlags dstAccess;
        bool operator==(const Dependency&) const = default;
    };

    // A failure ends the process.
    CommandBuffer(std::shared_ptr<Device> device, std::shared_ptr<CommandPool> pool,
                  VkCommandBufferLevel level = VK_COMMAND_BUFFER_LEVEL_PRIMARY);
    ~CommandBuffer();
    CommandBuffer(const CommandBuffer&) = delete;
    CommandBuffer& operator=(const CommandBuffer&) = delete;

    VkCommandBuffer inner() const { return buffer; }

    void begin(VkCommandBufferUsageFlags flags = 0);
    // A secondary buffer that continues the render pass.
    void begin(const RenderPass& renderPass, uint32_t subpass, const Framebuffer& framebuffer);
    void end();
    // Also empties the wait and signal lists.
    void reset(VkCommandBufferResetFlags flags = 0);
    void waitFor(const Semaphore& semaphore, VkPipelineStageFlags stages);
    void signal(const Semaphore& semaphore);
    // One submission on the graphics queue with the wait and signal lists,
    // which stay until the next reset. A failure ends the process.
    void submit(const Fence* fence = nullptr);

    void execute(const CommandBuffer& secondary);
    // The render area covers the extent from (0, 0).
    void beginRenderPass(const RenderPass& renderPass, const Framebuffer& framebuffer, VkExtent2D extent,
                         const std::vector<VkClearValue>& clearValues,
                         VkSubpassContents contents = VK_SUBPASS_CONTENTS_INLINE);
    void endRenderPass();
    void bindPipeline(VkPipelineBindPoint bindPoint, const Pipeline& pipeline);
    void bindDescriptorSet(VkPipelineBindPoint bindPoint, const Pipeline& pipeline, uint32_t index,
                           const DescriptorSet& set);
    void bindIndexBuffer(const Buffer& buffer, VkDeviceSize offset, VkIndexType type);
    void bindVertexBuffer(uint32_t binding, const Buffer& buffer, VkDeviceSize offset);
    void pushConstants(const Pipeline& pipeline, VkShaderStageFlags stages, uint32_t offset, uint32_t size,
                       const void* data);
    void setViewport(float x, float y, float width, float height, float minDepth, float maxDepth);
    void setScissor(const VkRect2D& rectangle);
    void draw(uint32_t vertexCount, uint32_t instanceCount, uint32_t firstVertex, uint32_t firstInstance);
    void drawIndexed(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex, int32_t vertexOffset,
                     uint32_t firstInstance);
    void dispatch(uint32_t x, uint32_t y, uint32_t z);
    // The group counts as three words at offset in buffer.
    void dispatchIndirect(const Buffer& buffer, VkDeviceSize offset);
    void copyBuffer(const Buffer& source, const Buffer& destination, const std::vector<VkBufferCopy>& regions);
    void copyBuffer(const Buffer& source, VkDeviceSize sourceOffset, const Buffer& destination,
                    VkDeviceSize destinationOffset, VkDeviceSize size);
    // Tightly packed from buffer offset 0 into one layer of an image in TRANSFER_DST_OPTIMAL.
    void copyBufferToImage(const Buffer& buffer, const Image& image, uint32_t width, uint32_t height,
                           uint32_t arrayLayer);
    // One layer of an image in TRANSFER_SRC_OPTIMAL, tightly packed into the buffer from offset 0.
    void copyImageToBuffer(const Image& image, const Buffer& buffer, uint32_t width, uint32_t height,
                           uint32_t arrayLayer);
    void copyImageToBuffer(VkImage image, const Buffer& buffer, uint32_t width, uint32_t height, uint32_t arrayLayer);
    void resetQueryPool(const QueryPool& pool, uint32_t first, uint32_t count);
    // At the bottom of the pipe.
    void writeTimestamp(const QueryPool& pool, uint32_t query);
    // Over the whole buffer.
    void barrier(const Buffer& buffer, VkPipelineStageFlags srcStages, VkAccessFlags srcAccess,
                 VkPipelineStageFlags dstStages, VkAccessFlags dstAccess);
    // Over mip level 0 and every layer.
    void barrier(const Image& image, VkPipelineStageFlags srcStages, VkAccessFlags srcAccess,
                 VkPipelineStageFlags dstStages, VkAccessFlags dstAccess, VkImageLayout oldLayout,
                 VkImageLayout newLayout, VkImageAspectFlags aspectMask);
    void barrier(VkImage image, VkPipelineStageFlags srcStages, VkAccessFlags srcAccess, VkPipelineStageFlags dstStages,
                 VkAccessFlags dstAccess, VkImageLayout oldLayout, VkImageLayout newLayout,
                 VkImageAspectFlags aspectMask);
    // One of the fixed transitions of fixedTransition; any other pair ends the process.
    void transitionImageLayout(const Image& image, VkImageLayout oldLayout, VkImageLayout newLayout);
    void transitionImageLayout(VkImage image, VkImageLayout oldLayout, VkImageLayout newLayout);
    void transitionBufferToTransferDst(const Buffer& buffer);
    void transitionBufferToShaderRead(const Buffer& buffer);
    void transitionBufferToDraw(const Buffer& buffer);

    // The stages and accesses of the fixed colour-image layout transitions; none for any other pair.
    static std::optional<Dependency> fixedTransition(VkImageLayout oldLayout, VkImageLayout newLayout);

private:
    std::shared_ptr<Device> device;
    std::shared_ptr<CommandPool> pool;
    VkCommandBuffer buffer = VK_NULL_HANDLE;
    std::vector<VkSemaphore> waitSemaphores;
    std::vector<VkPipelineStageFlags> waitStages;
    std::vector<VkSemaphore> signalSemaphores;
};

} // namespace Vk
