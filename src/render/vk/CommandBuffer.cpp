/*
 * Records and submits the commands of one Vulkan command buffer. Recording runs from begin to end,
 * then submit sends the buffer to the graphics queue with the semaphores gathered by waitFor and
 * signal, and reset empties it for the next recording. The recording methods mostly unwrap the
 * wrappers and pass raw handles to Vulkan. None of them keeps the resources it is given, so the
 * caller must hold them until the device has finished with the submission. The layout transitions
 * look up their stages in one table and go through the general image barrier.
 */
#include "render/vk/CommandBuffer.h"

#include "core/Log.h"
#include "render/vk/Buffer.h"
#include "render/vk/CommandPool.h"
#include "render/vk/DescriptorSet.h"
#include "render/vk/Device.h"
#include "render/vk/Fence.h"
#include "render/vk/Framebuffer.h"
#include "render/vk/Image.h"
#include "render/vk/Pipeline.h"
#include "render/vk/QueryPool.h"
#include "render/vk/RenderPass.h"
#include "render/vk/Semaphore.h"

namespace Vk {

CommandBuffer::CommandBuffer(std::shared_ptr<Device> device, std::shared_ptr<CommandPool> pool,
                             VkCommandBufferLevel level)
    : device(std::move(device)), pool(std::move(pool)) {
    VkCommandBufferAllocateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    info.commandPool = this->pool->inner();
    info.level = level;
    info.commandBufferCount = 1;
    if (vkAllocateCommandBuffers(this->device->inner(), &info, &buffer) != VK_SUCCESS)
        crash("Failed to allocate command buffers!");
}

// The device must have finished with the buffer by now. The pool member is released only after
// this body, so its handle is still valid here.
CommandBuffer::~CommandBuffer() { vkFreeCommandBuffers(device->inner(), pool->inner(), 1, &buffer); }

void CommandBuffer::begin(VkCommandBufferUsageFlags flags) {
    VkCommandBufferBeginInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    info.flags = flags;
    if (vkBeginCommandBuffer(buffer, &info) != VK_SUCCESS) crash("Failed to begin recording command buffer!");
}

// Begins a secondary buffer whose commands run wholly inside the given subpass. The primary buffer
// must run it, through execute, in a compatible render pass and in that same subpass.
void CommandBuffer::begin(const RenderPass& renderPass, uint32_t subpass, const Framebuffer& framebuffer) {
    VkCommandBufferInheritanceInfo inheritance{};
    inheritance.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_INHERITANCE_INFO;
    inheritance.renderPass = renderPass.inner();
    inheritance.subpass = subpass;
    inheritance.framebuffer = framebuffer.inner();
    VkCommandBufferBeginInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    // This flag is what makes Vulkan read the render pass, subpass and framebuffer of the
    // inheritance info.
    info.flags = VK_COMMAND_BUFFER_USAGE_RENDER_PASS_CONTINUE_BIT;
    info.pInheritanceInfo = &inheritance;
    if (vkBeginCommandBuffer(buffer, &info) != VK_SUCCESS) crash("Failed to begin recording command buffer!");
}

void CommandBuffer::end() {
    if (vkEndCommandBuffer(buffer) != VK_SUCCESS) crash("Failed to record the command buffer!");
}

// Needs a buffer that is not pending on the queue, and a pool created with the flag that lets its
// buffers be reset one by one. The three lists are cleared together so that the next submission
// does not wait on or signal the semaphores of this one.
void CommandBuffer::reset(VkCommandBufferResetFlags flags) {
    vkResetCommandBuffer(buffer, flags);
    waitSemaphores.clear();
    waitStages.clear();
    signalSemaphores.clear();
}

// Entry i of waitStages belongs to entry i of waitSemaphores, so the two lists must grow and
// shrink together. Only work in the given stages is held back; earlier stages may run before the
// semaphore is signalled. Only the raw handle is kept, so the semaphore must outlive its use.
void CommandBuffer::waitFor(const Semaphore& semaphore, VkPipelineStageFlags stages) {
    waitSemaphores.push_back(semaphore.inner());
    waitStages.push_back(stages);
}

void CommandBuffer::signal(const Semaphore& semaphore) { signalSemaphores.push_back(semaphore.inner()); }

// Call it after end. A second submission without a reset in between waits on and signals the same
// semaphores again. With a null fence the host gets no completion signal from this call.
void CommandBuffer::submit(const Fence* fence) {
    VkSubmitInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    info.waitSemaphoreCount = static_cast<uint32_t>(waitSemaphores.size());
    info.pWaitSemaphores = waitSemaphores.data();
    // Vulkan takes no separate count for the stage masks: it reads waitSemaphoreCount of them.
    info.pWaitDstStageMask = waitStages.data();
    info.commandBufferCount = 1;
    info.pCommandBuffers = &buffer;
    info.signalSemaphoreCount = static_cast<uint32_t>(signalSemaphores.size());
    info.pSignalSemaphores = signalSemaphores.data();
    if (vkQueueSubmit(device->getGraphicsQueue().inner(), 1, &info, fence ? fence->inner() : VK_NULL_HANDLE) !=
        VK_SUCCESS)
        crash("Failed to submit a command buffer!");
}

// The secondary buffer must have been ended already. Inside a render pass, the subpass must have
// been begun with contents that allow secondary buffers, not with the inline default.
void CommandBuffer::execute(const CommandBuffer& secondary) {
    VkCommandBuffer raw = secondary.inner();
    vkCmdExecuteCommands(buffer, 1, &raw);
}

// Clear values are indexed by attachment number, so an attachment that is cleared needs its value
// at its own index, even if those before it are not cleared. For example, clearing only attachment
// 1 still takes a list of two.
void CommandBuffer::beginRenderPass(const RenderPass& renderPass, const Framebuffer& framebuffer, VkExtent2D extent,
                                    const std::vector<VkClearValue>& clearValues, VkSubpassContents contents) {
    VkRenderPassBeginInfo info{};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    info.renderPass = renderPass.inner();
    info.framebuffer = framebuffer.inner();
    info.renderArea.extent = extent;
    info.clearValueCount = static_cast<uint32_t>(clearValues.size());
    info.pClearValues = clearValues.data();
    vkCmdBeginRenderPass(buffer, &info, contents);
}


void CommandBuffer::endRenderPass() { vkCmdEndRenderPass(buffer); }

void CommandBuffer::bindPipeline(VkPipelineBindPoint bindPoint, const Pipeline& pipeline) {
    vkCmdBindPipeline(buffer, bindPoint, pipeline.inner());
}

// The set goes to set number index of the pipeline's layout. No dynamic offsets are passed, so the
// set's layout must not contain dynamic buffer descriptors.
void CommandBuffer::bindDescriptorSet(VkPipelineBindPoint bindPoint, const Pipeline& pipeline, uint32_t index,
                                      const DescriptorSet& set) {
    VkDescriptorSet raw = set.inner();
    vkCmdBindDescriptorSets(buffer, bindPoint, pipeline.getInnerLayout(), index, 1, &raw, 0, nullptr);
}

void CommandBuffer::bindIndexBuffer(const Buffer& indices, VkDeviceSize offset, VkIndexType type) {
    vkCmdBindIndexBuffer(buffer, indices.inner(), offset, type);
}

void CommandBuffer::bindVertexBuffer(uint32_t binding, const Buffer& vertices, VkDeviceSize offset) {
    VkBuffer raw = vertices.inner();
    vkCmdBindVertexBuffers(buffer, binding, 1, &raw, &offset);
}

// Vulkan wants offset and size to be multiples of 4 and the range to lie within the push constant
// ranges of the pipeline's layout for these stages. The data is copied into the command buffer
// during the call, so the pointer may go stale afterwards.
void CommandBuffer::pushConstants(const Pipeline& pipeline, VkShaderStageFlags stages, uint32_t offset, uint32_t size,
                                  const void* data) {
    vkCmdPushConstants(buffer, pipeline.getInnerLayout(), stages, offset, size, data);
}

// Has an effect on draws only if the bound pipeline was created with the viewport as dynamic
// state; setScissor has the same rule for the scissor.
void CommandBuffer::setViewport(float x, float y, float width, float height, float minDepth, float maxDepth) {
    VkViewport viewport{x, y, width, height, minDepth, maxDepth};
    vkCmdSetViewport(buffer, 0, 1, &viewport);
}

void CommandBuffer::setScissor(const VkRect2D& rectangle) { vkCmdSetScissor(buffer, 0, 1, &rectangle); }

void CommandBuffer::draw(uint32_t vertexCount, uint32_t instanceCount, uint32_t firstVertex, uint32_t firstInstance) {
    vkCmdDraw(buffer, vertexCount, instanceCount, firstVertex, firstInstance);
}

// firstIndex counts indices, not bytes, and vertexOffset is added to each index after it is read:
// an index of 3 with a vertexOffset of 100 fetches vertex 103.
void CommandBuffer::drawIndexed(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex, int32_t vertexOffset,
                                uint32_t firstInstance) {
    vkCmdDrawIndexed(buffer, indexCount, instanceCount, firstIndex, vertexOffset, firstInstance);
}

void CommandBuffer::dispatch(uint32_t x, uint32_t y, uint32_t z) { vkCmdDispatch(buffer, x, y, z); }

// The counts are read when the device runs the command, so earlier shader writes to them need a
// barrier to the indirect stage first. The offset must be a multiple of 4.
void CommandBuffer::dispatchIndirect(const Buffer& source, VkDeviceSize offset) {
    vkCmdDispatchIndirect(buffer, source.inner(), offset);
}

// Vulkan requires at least one region, so callers must not pass an empty list. Copies are recorded
// outside a render pass.
void CommandBuffer::copyBuffer(const Buffer& source, const Buffer& destination,
                               const std::vector<VkBufferCopy>& regions) {
    vkCmdCopyBuffer(buffer, source.inner(), destination.inner(), static_cast<uint32_t>(regions.size()),
                    regions.data());
}

void CommandBuffer::copyBuffer(const Buffer& source, VkDeviceSize sourceOffset, const Buffer& destination,
                               VkDeviceSize destinationOffset, VkDeviceSize size) {
    VkBufferCopy region{sourceOffset, destinationOffset, size};
    vkCmdCopyBuffer(buffer, source.inner(), destination.inner(), 1, &region);
}

namespace {
// Shared by the copies in both directions. The row length and image height left at 0 tell Vulkan
// that rows follow each other without padding: a 64 by 32 image of 4-byte texels takes 256 bytes a
// row and 8192 in all.
VkBufferImageCopy packedRegion(uint32_t width, uint32_t height, uint32_t arrayLayer) {
    VkBufferImageCopy region{};
    // Colour aspect, mip level 0, and a single layer starting at arrayLayer.
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, arrayLayer, 1};
    region.imageExtent = {width, height, 1};
    return region;
}
} // namespace

void CommandBuffer::copyBufferToImage(const Buffer& source, const Image& image, uint32_t width, uint32_t height,
                                      uint32_t arrayLayer) {
    VkBufferImageCopy region = packedRegion(width, height, arrayLayer);
    vkCmdCopyBufferToImage(buffer, source.inner(), image.inner(), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
}

void CommandBuffer::copyImageToBuffer(const Image& image, const Buffer& destination, uint32_t width, uint32_t height,
                                      uint32_t arrayLayer) {
    copyImageToBuffer(image.inner(), destination, width, height, arrayLayer);
}

void CommandBuffer::copyImageToBuffer(VkImage image, const Buffer& destination, uint32_t width, uint32_t height,
                                      uint32_t arrayLayer) {
    VkBufferImageCopy region = packedRegion(width, height, arrayLayer);
    vkCmdCopyImageToBuffer(buffer, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, destination.inner(), 1, &region);
}

// Queries must be reset before each new write, and the reset has to be recorded outside a render
// pass.
void CommandBuffer::resetQueryPool(const QueryPool& queries, uint32_t first, uint32_t count) {
    vkCmdResetQueryPool(buffer, queries.inner(), first, count);
}

// The bottom of the pipe means the time is taken once all earlier commands have completed, so the
// difference of two such timestamps covers the work recorded between them.
void CommandBuffer::writeTimestamp(const QueryPool& queries, uint32_t query) {
    vkCmdWriteTimestamp(buffer, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, queries.inner(), query);
}

void CommandBuffer::barrier(const Buffer& target, VkPipelineStageFlags srcStages, VkAccessFlags srcAccess,
                            VkPipelineStageFlags dstStages, VkAccessFlags dstAccess) {
    VkBufferMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
    barrier.srcAccessMask = srcAccess;
    barrier.dstAccessMask = dstAccess;
    // Ignoring both families means no ownership transfer: the barrier only orders work and makes
    // writes visible. The image barrier does the same.
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.buffer = target.inner();
    barrier.offset = 0;
    barrier.size = VK_WHOLE_SIZE;
    vkCmdPipelineBarrier(buffer, srcStages, dstStages, 0, 0, nullptr, 1, &barrier, 0, nullptr);
}

void CommandBuffer::barrier(const Image& image, VkPipelineStageFlags srcStages, VkAccessFlags srcAccess,
                            VkPipelineStageFlags dstStages, VkAccessFlags dstAccess, VkImageLayout oldLayout,
                            VkImageLayout newLayout, VkImageAspectFlags aspectMask) {
    barrier(image.inner(), srcStages, srcAccess, dstStages, dstAccess, oldLayout, newLayout, aspectMask);
}

// The other image overload and transitionImageLayout all end here. An oldLayout of UNDEFINED lets
// the driver discard the contents, so pass the real layout when they must survive.
void CommandBuffer::barrier(VkImage image, VkPipelineStageFlags srcStages, VkAccessFlags srcAccess,
                            VkPipelineStageFlags dstStages, VkAccessFlags dstAccess, VkImageLayout oldLayout,
                            VkImageLayout newLayout, VkImageAspectFlags aspectMask) {
    VkImageMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.srcAccessMask = srcAccess;
    barrier.dstAccessMask = dstAccess;
    barrier.oldLayout = oldLayout;
    barrier.newLayout = newLayout;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = {aspectMask, 0, 1, 0, VK_REMAINING_ARRAY_LAYERS};
    vkCmdPipelineBarrier(buffer, srcStages, dstStages, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

std::optional<CommandBuffer::Dependency> CommandBuffer::fixedTransition(VkImageLayout oldLayout,
                                                                       VkImageLayout newLayout) {
    struct Entry {
        VkImageLayout oldLayout, newLayout;
        Dependency dependency;
    };
    // The first entry has no source access because the old contents are dropped and there is
    // nothing to make visible. The two that end in shader reads wait in the fragment stage only,
    // so an image first read by a vertex or compute shader needs an explicit barrier.
    static const Entry table[] = {
        {VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
         {VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT}},
        {VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
         {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
          VK_ACCESS_SHADER_READ_BIT}},
        {VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
         {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT,
          VK_ACCESS_MEMORY_READ_BIT}},
        {VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
         {VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
          VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT}},
    };
    for (const Entry& entry : table) {
        // Both layouts must match in this direction: TRANSFER_DST to SHADER_READ_ONLY is found,
        // while the reverse falls through to nullopt.
        if (entry.oldLayout == oldLayout && entry.newLayout == newLayout) return entry.dependency;
    }
    return std::nullopt;
}

void CommandBuffer::transitionImageLayout(const Image& image, VkImageLayout oldLayout, VkImageLayout newLayout) {
    transitionImageLayout(image.inner(), oldLayout, newLayout);
}

void CommandBuffer::transitionImageLayout(VkImage image, VkImageLayout oldLayout, VkImageLayout newLayout) {
    std::optional<Dependency> dependency = fixedTransition(oldLayout, newLayout);
    if (!dependency) crash("Unsupported image layout transition!");
    // The aspect is fixed to colour, so depth images have to use barrier directly.
    barrier(image, dependency->srcStages, dependency->srcAccess, dependency->dstStages, dependency->dstAccess,
            oldLayout, newLayout, VK_IMAGE_ASPECT_COLOR_BIT);
}

// Makes a later copy into the buffer wait until earlier compute shaders have finished reading and
// writing it.
void CommandBuffer::transitionBufferToTransferDst(const Buffer& target) {
    barrier(target,
            VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_HOST_BIT,
            VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
            VK_ACCESS_TRANSFER_WRITE_BIT);
}

// For use after a copy into the buffer. Vertex and compute shaders wait for the data; fragment
// shaders are not among the waiting stages.
void CommandBuffer::transitionBufferToShaderRead(const Buffer& target) {
    barrier(target, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
            VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT);
}

// For use after a copy into an index or vertex buffer. Both kinds of fetch happen in the vertex
// input stage, so one stage with two access bits covers them.
void CommandBuffer::transitionBufferToDraw(const Buffer& target) {
    barrier(target, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_VERTEX_INPUT_BIT,
            VK_ACCESS_INDEX_READ_BIT | VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT);
}

} // namespace Vk
